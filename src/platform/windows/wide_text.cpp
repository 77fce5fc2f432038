// Conversions with MultiByteToWideChar and WideCharToMultiByte: UTF-8 for paths, the
// ANSI code page (CP_ACP, as the ANSI forms of the calls use it) for what the settings
// file holds.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/wide_text.h"

namespace {

std::wstring ToWide(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring out(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), wide);
  return out;
}

std::string FromWide(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring WidePath(std::string_view utf8) { return ToWide(utf8, CP_UTF8); }
std::string Utf8FromWide(std::wstring_view wide) { return FromWide(wide, CP_UTF8); }
std::wstring WideFromAnsi(std::string_view ansi) { return ToWide(ansi, CP_ACP); }
std::string AnsiFromWide(std::wstring_view wide) { return FromWide(wide, CP_ACP); }
