// The log file and a readability test, from Windows' wide file calls (the path is UTF-8).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"

namespace {

// The file is shared for reading, so a player can look at it while the game runs.
bool WriteLogFile(const char* path, DWORD access, DWORD disposition, const char* bytes, size_t size) {
  HANDLE file =
      CreateFileW(WidePath(path).c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  // Goes out in pieces of at most 65536 bytes, so the cast to DWORD never cuts a size: 150000
  // bytes become 65536, 65536 and 18928. A failed or short write ends the loop.
  while (size > 0 && written) {
    const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
    DWORD done = 0;
    written = WriteFile(file, bytes, chunk, &done, nullptr) && done == chunk;
    bytes += chunk;
    size -= chunk;
  }
  // CloseHandle stands first so that the handle is closed after a failed write too.
  return CloseHandle(file) && written;
}

}  // namespace

// CREATE_ALWAYS empties an existing file; with size 0 the write loop is skipped.
bool LogFileCreate(const char* path) { return WriteLogFile(path, GENERIC_WRITE, CREATE_ALWAYS, "", 0); }

bool LogFileAppend(const char* path, const char* bytes, size_t size) {
  // FILE_APPEND_DATA without general write access puts each write at the file's end, so no seek is
  // needed.
  return WriteLogFile(path, FILE_APPEND_DATA, OPEN_ALWAYS, bytes, size);
}

bool FileReadable(const char* path) {
  // Sharing for writing lets the open succeed while another handle is writing the file.
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// No terminating zero is added, and a result equal to capacity can mean the file holds more.
size_t ReadFileInto(const char* path, char* into, size_t capacity) {
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileUnreadable;
  size_t done = 0;
  while (done < capacity) {
    const DWORD chunk = capacity - done > 0x10000 ? 0x10000 : static_cast<DWORD>(capacity - done);
    DWORD got = 0;
    // Zero bytes read marks the end of the file.
    if (!ReadFile(file, into + done, chunk, &got, nullptr) || got == 0) break;
    done += got;
  }
  CloseHandle(file);
  return done;
}
