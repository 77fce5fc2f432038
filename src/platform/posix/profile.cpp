// Private-profile (INI) file access on POSIX systems, read as the Windows calls read.
// A write replaces the file through a temporary file beside it, so a failed write
// leaves the old file whole, and every failure is reported. A file without any write
// bit is read-only, as a file with Windows' read-only attribute: it is never written,
// whoever runs the plug-in. A UTF-16 file is read and written as the Windows ANSI calls
// do: its text reaches the caller in the ANSI code page, and a write keeps the file
// in UTF-16.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "platform/profile_text.h"
#include "platform/write_failure.h"

namespace {

enum class FileRead { Read, Missing, Failed };

bool Failed(WriteFailure failure, int code) { return RecordWriteFailure(failure, code); }

// errno, as the failed call left it, by what a player can do about it.
bool FailedWithErrno() {
  const int code = errno;
  switch (code) {
    case EACCES:
    case EPERM: return Failed(WriteFailure::AccessDenied, code);
    case EROFS: return Failed(WriteFailure::WriteProtected, code);
    case ENOSPC:
    case EDQUOT: return Failed(WriteFailure::DiskFull, code);
    case ENOENT:
    case ENOTDIR: return Failed(WriteFailure::PathNotFound, code);
    case EBUSY:
    case ETXTBSY: return Failed(WriteFailure::InUse, code);
    default: return Failed(WriteFailure::Other, code);
  }
}

// Removes a file left by a failed write, keeping the failure's errno.
void RemoveKeepingErrno(const char* path) {
  const int code = errno;
  unlink(path);
  errno = code;
}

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

// Writes the file's new text over the old in place, for a folder where no temporary
// file can be made.
bool OverwriteInPlace(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool isWritten = WriteAll(fd, text) && ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  if (close(fd) != 0) isWritten = false;
  return isWritten;
}

// A new file is created directly; an existing one is replaced by renaming a complete
// copy over it, keeping its permission bits, or written in place when its folder
// takes no new file. A link is followed to the file it names.
bool ReplaceFile(const char* path, bool exists, const std::string& text) {
  if (!exists) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool isWritten = WriteAll(fd, text);
    if (close(fd) != 0 || !isWritten) {
      RemoveKeepingErrno(path);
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
  if (fd < 0) return (errno == EACCES || errno == EROFS || errno == EPERM) && OverwriteInPlace(resolved, text);
  bool isWritten = fchmod(fd, info.st_mode & 07777) == 0 && WriteAll(fd, text);
  if (close(fd) != 0) isWritten = false;
  if (isWritten && rename(temporary.c_str(), resolved.c_str()) == 0) return true;
  RemoveKeepingErrno(temporary.c_str());
  return false;
}

// A file's text as the profile rules read it: UTF-8 for a UTF-16 file.
struct ProfileContent {
  ProfileEncoding encoding = ProfileEncoding::Ansi;
  std::string text;
};

ProfileContent AsContent(std::string bytes) {
  ProfileContent content;
  content.encoding = ProfileEncodingOf(bytes);
  content.text = content.encoding == ProfileEncoding::Ansi ? std::move(bytes) : ProfileDecodeUtf16(bytes, content.encoding);
  return content;
}

// Names and values go from the caller's ANSI text into the file's text.
std::string FileText(const ProfileContent& content, std::string_view ansi) {
  return content.encoding == ProfileEncoding::Ansi ? std::string(ansi) : Utf8FromAnsi(ansi);
}

// The last file text read, with its index. A load reads a few hundred keys of one
// file; each read still reads the whole file, as the Windows calls do, so a change
// is seen at once, but the text is gone through again only when its bytes differ.
// Empty at first, which is the index of a missing file.
struct LastRead {
  std::string bytes;
  ProfileContent content;
  ProfileIndex index;  // views into content.text
};

// A value as a read finds it: in the file's text (UTF-8 for a UTF-16 file), with the
// file's encoding.
struct FoundValue {
  std::string text;
  ProfileEncoding encoding = ProfileEncoding::Ansi;
};

std::optional<FoundValue> FindValue(const char* path, const char* section, const char* key) {
  std::string bytes;
  if (ReadWholeFile(path, bytes) != FileRead::Read) bytes.clear();
  static std::mutex lock;
  static LastRead last;
  const std::lock_guard<std::mutex> guard(lock);
  if (last.bytes != bytes) {
    last.content = AsContent(bytes);
    last.bytes = std::move(bytes);
    last.index = ProfileIndexOf(last.content.text);
  }
  const auto value = ProfileIndexFind(last.index, FileText(last.content, section), FileText(last.content, key));
  if (!value) return std::nullopt;
  return FoundValue{std::string(*value), last.content.encoding};
}

// No write bit for anyone: the file is read-only.
bool IsReadOnly(const char* path) {
  struct stat info = {};
  return stat(path, &info) == 0 && (info.st_mode & 0222) == 0;
}

}  // namespace

int32_t ProfileReadInt(const char* path, const char* section, const char* key, int32_t fallback) {
  if (path == nullptr || section == nullptr || key == nullptr) return fallback;
  const auto value = FindValue(path, section, key);
  if (!value) return fallback;
  // The number is read from the file's own characters, before any conversion to the
  // ANSI code page, as under Wine: in a UTF-16 file "\u221E" (infinity, whose best
  // fit is '8') ends the number. Only ASCII counts in a number, so the UTF-8 form
  // gives the same result.
  const std::string copy = ProfileCopyValue(value->text, ProfileIntBufferSize);
  return copy.empty() ? fallback : ProfileParseInt(copy);
}

std::string ProfileReadString(const char* path, const char* section, const char* key, const char* fallback) {
  const std::string_view fallbackText = fallback != nullptr ? fallback : "";
  if (path == nullptr || section == nullptr || key == nullptr) return ProfileCopyValue(fallbackText, ProfileTextBufferSize);
  const auto value = FindValue(path, section, key);
  if (!value) return ProfileCopyValue(fallbackText, ProfileTextBufferSize);
  const std::string text = value->encoding == ProfileEncoding::Ansi ? value->text : AnsiFromUtf8(value->text);
  return ProfileCopyValue(text, ProfileTextBufferSize);
}

// The first section of the name, as FindValue reads it: its first key of each name
// counts, a key before any '=' too.
ProfileSection ProfileReadSection(const char* path, const char* section) {
  ProfileSection read;
  if (path == nullptr || section == nullptr) return read;
  std::string bytes;
  if (ReadWholeFile(path, bytes) != FileRead::Read) return read;
  const ProfileContent content = AsContent(std::move(bytes));
  const std::string name = FileText(content, section);
  bool isInSection = false;
  for (const ProfileEntry& e : ProfileEntries(content.text)) {
    if (e.isSection) {
      if (isInSection) break;
      isInSection = e.isRead && ProfileNamesEqual(e.section, ProfileTrim(name));
      continue;
    }
    if (!isInSection || !e.isRead || e.key.empty()) continue;
    ProfileSectionEntry entry;
    entry.key = e.key;
    entry.hasValue = e.hasValue;
    if (e.hasValue) {
      entry.text = ProfileCopyValue(content.encoding == ProfileEncoding::Ansi ? std::string(e.value) : AnsiFromUtf8(e.value),
                                    ProfileTextBufferSize);
      entry.number = ProfileCopyValue(e.value, ProfileIntBufferSize);
    }
    read.entries.push_back(std::move(entry));
  }
  return read;
}

// A file that exists but cannot be read is never overwritten: its keys would be lost.
// A read-only file is refused even when the value would not change, as on Windows.
bool ProfileWriteString(const char* path, const char* section, const char* key, const char* value) {
  if (path == nullptr || section == nullptr || key == nullptr || value == nullptr) return Failed(WriteFailure::BadEntry, 0);
  if (!IsProfileEntryWritable(section, key, value)) return Failed(WriteFailure::BadEntry, 0);
  std::string bytes;
  const FileRead state = ReadWholeFile(path, bytes);
  if (state == FileRead::Failed) return FailedWithErrno();
  if (state == FileRead::Read && IsReadOnly(path)) return Failed(WriteFailure::ReadOnly, EACCES);
  const ProfileContent content = AsContent(bytes);
  const std::string updated =
      ProfileSetValue(content.text, FileText(content, section), FileText(content, key), FileText(content, value));
  const std::string updatedBytes =
      content.encoding == ProfileEncoding::Ansi ? updated : ProfileEncodeUtf16(updated, content.encoding);
  if (state == FileRead::Read && updatedBytes == bytes) return true;
  return ReplaceFile(path, state == FileRead::Read, updatedBytes) || FailedWithErrno();
}

