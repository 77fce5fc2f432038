// The settings file through the Windows private-profile calls.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"
#include "platform/profile_text.h"

namespace {
// A text value is read into 64 bytes: at most 63 of it and the terminating zero.
constexpr DWORD TextBufferSize = ProfileTextBufferSize;
}  // namespace

int32_t ProfileReadInt(const char* path, const char* section, const char* key, int32_t fallback) {
  return static_cast<int32_t>(GetPrivateProfileIntA(section, key, fallback, path));
}

std::string ProfileReadString(const char* path, const char* section, const char* key, const char* fallback) {
  char buffer[TextBufferSize] = {};
  DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer, TextBufferSize, path);
  return std::string(buffer, length < TextBufferSize ? length : TextBufferSize - 1);
}

// Refused, as on Linux, when the names or the value would break the file's lines. A
// read-only file is refused here too: Windows' own call refuses it, and Wine's (as
// Proton players run the game) can write it anyway.
bool ProfileWriteString(const char* path, const char* section, const char* key, const char* value) {
  if (!IsProfileEntryWritable(section, key, value)) return false;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  return WritePrivateProfileStringA(section, key, value, path) != 0;
}
