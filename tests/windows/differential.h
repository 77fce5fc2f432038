// Comparing what the Linux host and the Windows host (under Wine) saw of one run.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What an INI file means: its entries in file order, each with its section.
struct IniEntry {
  std::string section;
  std::string key;
  std::string value;
  bool operator==(const IniEntry&) const = default;
};
// Sections and key lines, with blanks around names and values, line ends (CR LF, LF or
// CR) and blank lines dropped; a section without keys is kept as an entry with an
// empty key, so its place counts too. Comment lines (";" or "#", which the plug-in
// never reads as keys) and lines without "=" are ignored. A section name ends at the first ']', a name or value at a NUL byte; a
// UTF-8 byte-order mark belongs to the first line, as Windows reads them. A UTF-16
// file is read as its text.
std::vector<IniEntry> IniMeaning(const std::string& text);
// A settings file's text: its bytes, or UTF-8 for a UTF-16 file.
std::string IniText(const std::string& bytes);
// The same meaning, in the same encoding (a UTF-16 file stays UTF-16 on a write); two
// missing files are the same.
bool SameSettings(const std::optional<std::string>& a, const std::optional<std::string>& b);
// Takes every write bit off the file.
void MakeReadOnly(const std::filesystem::path& path);
// One line per entry, "[section] key = value", for comparing and showing meanings.
std::vector<std::string> IniMeaningLines(const std::string& text);

// The result of comparing two line lists: the differing positions, shown readably.
struct LineDiff {
  size_t differing = 0;
  std::string report;  // the first differences, with a line of context each side
};
// equal(a, b) decides whether two lines count as the same.
LineDiff DiffLines(const std::vector<std::string>& linuxLines, const std::vector<std::string>& windowsLines,
                   const std::function<bool(const std::string&, const std::string&)>& equal);

// Where Wine's private-profile calls read a file otherwise than Windows' own calls
// (whose results Wine's own test suite records), with a rewrite of the file's text
// that Wine reads as Windows reads the original. No rewrite: Wine reads the file as
// Windows does, but the file it saves on a write reads otherwise.
struct WineDifference {
  const char* name;
  bool (*applies)(const std::string& text);
  std::string (*rewrite)(const std::string& text);
};
const std::vector<WineDifference>& WineDifferences();
// The text with every difference that applies rewritten; names gets their names.
std::string AsWindowsReadsIt(std::string text, std::vector<std::string>* names = nullptr);
// Whether a difference without a rewrite applies: after Wine's first write to the
// file, it reads otherwise than Windows.
bool IsSavedOtherwiseByWine(const std::string& text);

// The bytes a scenario's "ini" stands for, in its "iniEncoding".
std::string IniFileBytes(const std::string& text, const std::string& encoding);

std::vector<std::string> SplitLines(const std::string& text);
std::optional<std::string> ReadFile(const std::string& path);
