// Private-profile (INI) file access on POSIX systems, read as the Windows calls read.
// A write replaces the file through a temporary file beside it, so a failed write
// leaves the old file whole, and every failure is reported.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "platform/profile_text.h"

namespace {

enum class FileRead { Read, Missing, Failed };

FileRead ReadWholeFile(const char* path, std::string& text) {
  text.clear();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return FileRead::Failed;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return FileRead::Read;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A new file is created directly; an existing one is replaced by renaming a complete
// copy over it, keeping its permission bits. A link is followed to the file it names.
bool ReplaceFile(const char* path, bool exists, const std::string& text) {
  if (!exists) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool isWritten = WriteAll(fd, text);
    if (close(fd) != 0 || !isWritten) {
      unlink(path);
      return false;
    }
    return true;
  }
  char* real = realpath(path, nullptr);
  if (real == nullptr) return false;
  const std::string resolved = real;
  free(real);
  struct stat info = {};
  if (stat(resolved.c_str(), &info) != 0) return false;
  std::string temporary = resolved + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool isWritten = fchmod(fd, info.st_mode & 07777) == 0 && WriteAll(fd, text);
  if (close(fd) != 0) isWritten = false;
  if (isWritten && rename(temporary.c_str(), resolved.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

// The file's text, or an empty text when it is missing or unreadable.
std::string ProfileText(const char* path) {
  std::string text;
  if (ReadWholeFile(path, text) != FileRead::Read) text.clear();
  return text;
}

}  // namespace

int32_t ProfileReadInt(const char* path, const char* section, const char* key, int32_t fallback) {
  if (path == nullptr || section == nullptr || key == nullptr) return fallback;
  const std::string text = ProfileText(path);
  const auto value = ProfileFindValue(text, section, key);
  if (!value) return fallback;
  const std::string copy = ProfileCopyValue(*value, ProfileIntBufferSize);
  return copy.empty() ? fallback : ProfileParseInt(copy);
}

std::string ProfileReadString(const char* path, const char* section, const char* key, const char* fallback) {
  const std::string_view fallbackText = fallback != nullptr ? fallback : "";
  if (path == nullptr || section == nullptr || key == nullptr) return ProfileCopyValue(fallbackText, ProfileTextBufferSize);
  const std::string text = ProfileText(path);
  const auto value = ProfileFindValue(text, section, key);
  return ProfileCopyValue(value ? *value : fallbackText, ProfileTextBufferSize);
}

// A file that exists but cannot be read is never overwritten: its keys would be lost.
bool ProfileWriteString(const char* path, const char* section, const char* key, const char* value) {
  if (path == nullptr || section == nullptr || key == nullptr || value == nullptr) return false;
  if (!IsProfileEntryWritable(section, key, value)) return false;
  std::string text;
  const FileRead state = ReadWholeFile(path, text);
  if (state == FileRead::Failed) return false;
  const std::string updated = ProfileSetValue(text, section, key, value);
  if (state == FileRead::Read && updated == text) return true;
  return ReplaceFile(path, state == FileRead::Read, updated);
}
