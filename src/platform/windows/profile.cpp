// The settings file through the Windows private-profile calls.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/profile_text.h"
#include "platform/write_failure.h"

namespace {
// A text value is read into 64 bytes: at most 63 of it and the terminating zero.
constexpr DWORD TextBufferSize = ProfileTextBufferSize;

std::wstring WideFromCodePage(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(static_cast<size_t>(MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  std::string text(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
  return text;
}

// A text value as GetPrivateProfileStringA hands it over: copied as the wide call
// copies it, then put into the ANSI code page, at most 63 bytes. A conversion that
// does not fit gives the whole buffer, as there.
std::string AnsiText(std::wstring_view value) {
  const std::wstring copy = ProfileCopyValueOf(value, TextBufferSize);
  char buffer[TextBufferSize] = {};
  if (copy.empty()) return {};
  int length = WideCharToMultiByte(CP_ACP, 0, copy.data(), static_cast<int>(copy.size()), buffer, TextBufferSize - 1,
                                   nullptr, nullptr);
  if (length <= 0) length = TextBufferSize - 1;
  return std::string(buffer, static_cast<size_t>(length));
}

// The section as GetPrivateProfileSectionW lists it: "key=value" or a bare "key" for
// each key line, comments left out, each ending in a zero, the list in one more. A
// list that does not fit comes back cut, its length the buffer's less 2.
std::wstring SectionList(const char* path, const char* section) {
  const std::wstring widePath = WideFromCodePage(CP_ACP, path);
  const std::wstring wideSection = WideFromCodePage(CP_ACP, section);
  std::wstring list(0x4000, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(list.size());
    const DWORD length = GetPrivateProfileSectionW(wideSection.c_str(), list.data(), size, widePath.c_str());
    if (length + 2 < size) {
      list.resize(length);
      return list;
    }
    if (size >= 0x4000000) return {};
    list.assign(list.size() * 2, L'\0');
  }
}

bool Failed(WriteFailure failure, DWORD code) { return RecordWriteFailure(failure, code); }

// System error codes (winerror.h) by what a player can do about them.
WriteFailure FailureOfError(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return WriteFailure::AccessDenied;
    case ERROR_WRITE_PROTECT: return WriteFailure::WriteProtected;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return WriteFailure::DiskFull;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return WriteFailure::PathNotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return WriteFailure::InUse;
    default: return WriteFailure::Other;
  }
}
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
  if (!IsProfileEntryWritable(section, key, value)) return Failed(WriteFailure::BadEntry, 0);
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return Failed(WriteFailure::ReadOnly, ERROR_ACCESS_DENIED);
  SetLastError(ERROR_SUCCESS);
  if (WritePrivateProfileStringA(section, key, value, path) != 0) return true;
  const DWORD error = GetLastError();
  return Failed(FailureOfError(error), error);
}

// The wide call, so that the integers are read from the file's own characters as
// GetPrivateProfileIntA reads them (through the wide call): a character whose ANSI
// best fit is a digit ends the number. Names match as the single-key calls match
// them: ASCII letters in any case, nothing else.
ProfileSection ProfileReadSection(const char* path, const char* section) {
  ProfileSection read;
  if (path == nullptr || section == nullptr) return read;
  const std::wstring list = SectionList(path, section);
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(L'\0', at);
    if (end == std::wstring::npos) end = list.size();
    const std::wstring_view line(list.data() + at, end - at);
    at = end + 1;
    const size_t equals = line.find(L'=');
    ProfileSectionEntry entry;
    entry.key = Utf8FromWide(line.substr(0, equals));
    entry.hasValue = equals != std::wstring_view::npos;
    if (entry.hasValue) {
      const std::wstring_view value = line.substr(equals + 1);
      entry.text = AnsiText(value);
      entry.number = Utf8FromWide(ProfileCopyValueOf(value, ProfileIntBufferSize));
    }
    read.entries.push_back(std::move(entry));
  }
  return read;
}
