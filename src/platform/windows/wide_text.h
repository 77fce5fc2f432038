// Texts between the plug-in's bytes and Windows' wide forms.
#pragma once

#include <string>
#include <string_view>

// A path the plug-in holds in UTF-8, for the wide file and profile calls.
std::wstring WidePath(std::string_view utf8);
// Wide text (a path, a name from the file) as UTF-8.
std::string Utf8FromWide(std::wstring_view wide);
// Sections, keys and values go to and come from the settings file as the ANSI profile
// calls take and give them: bytes in the system's ANSI code page, converted to and from
// the wide forms the way those calls do inside Windows.
std::wstring WideFromAnsi(std::string_view ansi);
std::string AnsiFromWide(std::wstring_view wide);
