// INI meaning and line helpers for the differential tests.
#include "differential.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/profile_text.h"

namespace {

// The blanks both read around lines, names and values.
constexpr const char* Blanks = " \t\n\v\f\r\x1A";

// A NUL byte is not among Blanks, since the constant ends there as a C string, so trimming stops
// at one: "a \0" keeps its blank, which HasBlankBeforeNul relies on.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(Blanks);
  // Text of blanks alone must leave here: first would be npos, and substr throws for a start past
  // the end.
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(Blanks);
  return text.substr(first, last - first + 1);
}

// A line as a report shows it: bytes outside printable ASCII as \xNN.
std::string Shorten(const std::string& line) {
  // Counted in bytes of the line, not in shown characters: each byte can grow to four as \xNN.
  constexpr size_t Longest = 400;
  std::string shown;
  for (const char c : line.substr(0, Longest)) {
    // A plain char may be signed, so 0xE9 would be negative and index before the hex digits; as
    // unsigned it gives digits 14 and 9, "\xE9".
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      shown += c;
    } else {
      const char* hex = "0123456789ABCDEF";
      shown += std::string("\\x") + hex[b >> 4] + hex[b & 0xF];
    }
  }
  return line.size() <= Longest ? shown : shown + " ...(" + std::to_string(line.size()) + " bytes)";
}

// Lines end at CR LF, LF or a CR alone, as the profile readers take them.
std::vector<std::string> IniLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      line += text[i];
      continue;
    }
    // Takes CR LF as one ending; otherwise the LF would add an empty line after it.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  // Only a last line without an ending is left here: "a\n" gives one line, and empty text gives
  // none.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// Applies edit to every line's content (line endings kept).
std::string EditLines(const std::string& text, std::string (*edit)(const std::string& line)) {
  // The edit sees a line without its ending, and the ending is copied from the text itself, so
  // mixed endings survive. In "a\r\nb" the first line is bytes 0 to 1, its ending 1 to 3, and the
  // next line begins at 3.
  std::string out;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    out += edit(text.substr(begin, end - begin));
    size_t next = end;
    // The two steps together take CR, LF or CR LF, the same endings as IniLines. Unless the text
    // is at its end, at least one byte is taken, so the loop moves on past empty lines.
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    out += text.substr(end, next - end);
    begin = next;
  }
  return out;
}

// Trimmed first, so blanks after the bracket do not count: "[a] x" and "[a]]" pass, "[a]  " does
// not.
bool IsHeaderWithTextAfterBracket(const std::string& line) {
  const std::string trimmed = Trim(line);
  const size_t close = trimmed.find(']');
  return trimmed.starts_with('[') && close != std::string::npos && close + 1 < trimmed.size();
}

bool IsCommentLine(const std::string& line) { return Trim(line).starts_with(';'); }

// A name or value ends at a NUL byte, as both read it.
std::string UpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

// A header of a section without a name: "[]", "[ ]" or one whose name starts with a NUL.
bool IsNamelessHeader(const std::string& line) {
  const std::string trimmed = Trim(line);
  const size_t close = trimmed.find(']');
  // The bracket is at 1 or later, as '[' is at 0, so close - 1 cannot wrap. "[ ]" has it at 2 and
  // leaves " ", which trims to nothing.
  return trimmed.starts_with('[') && close != std::string::npos && UpToNul(Trim(trimmed.substr(1, close - 1))).empty();
}

// A blank just before a NUL byte in a line that is no comment: the end of a section
// name, a key or a value read with that blank kept.
bool HasBlankBeforeNul(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.starts_with(';')) return false;
  // Looks at each NUL, not just the first: "a\0b \0" is caught by its second. A NUL at 0 has
  // nothing before it, as the line's leading blanks are already trimmed.
  for (size_t at = trimmed.find('\0'); at != std::string::npos; at = trimmed.find('\0', at + 1))
    if (at > 0 && std::string_view(Blanks).find(trimmed[at - 1]) != std::string_view::npos) return true;
  return false;
}

bool AnyLine(const std::string& text, bool (*test)(const std::string& line)) {
  for (const std::string& line : IniLines(text))
    if (test(line)) return true;
  return false;
}

}  // namespace

// The order of the entries matters, because AsWindowsReadsIt hands each rewrite's result to the
// next entry. An entry with a null rewrite has no text that makes both read alike;
// IsSavedOtherwiseByWine reports those.
const std::vector<WineDifference>& WineDifferences() {
  static const std::vector<WineDifference> differences = {
      {"a section name: Windows ends it at the first ']', Wine at the last. Wine's copy has nothing after the first "
       "']' of a header",
       [](const std::string& text) { return AnyLine(text, IsHeaderWithTextAfterBracket); },
       [](const std::string& text) {
         // Only blanks can precede the '[', so the first ']' of the untrimmed line is the one the
         // test found: " [a] x" becomes " [a]".
         return EditLines(text, [](const std::string& line) {
           return IsHeaderWithTextAfterBracket(line) ? line.substr(0, line.find(']') + 1) : line;
         });
       }},
      // After the first, which leaves nothing after a header's first ']'.
      {"a section without a name (\"[]\"): Windows keeps its header and its keys apart from the section before; "
       "Wine reads it so, but drops the header when it saves, moving the keys into the section before. Wine's copy "
       "has the header \"[]]\", a section \"]\" to Wine and one without a name to Windows",
       [](const std::string& text) { return AnyLine(text, IsNamelessHeader); },
       [](const std::string& text) {
         return EditLines(text, [](const std::string& line) { return IsNamelessHeader(line) ? std::string("[]]") : line; });
       }},
      {"a line starting with ';': a comment to Windows, a key to Wine. Wine's copy has the line empty",
       [](const std::string& text) { return AnyLine(text, IsCommentLine); },
       [](const std::string& text) {
         // The line is emptied rather than removed, so line numbers stay the same.
         return EditLines(text, [](const std::string& line) { return IsCommentLine(line) ? std::string() : line; });
       }},
      {"a blank just before a NUL byte ends a section name, a key or a value, and both read the blank; but "
       "Windows changes only the line it writes, where Wine saves the whole file without the NUL and the rest of "
       "its line, and reads the blank no more (a header such as \"[general \\0]\" loses its ']', and the keys "
       "written under it are lost to Wine). Wine's copy is the same; after a write, only what was read before it "
       "compares",
       [](const std::string& text) { return AnyLine(text, HasBlankBeforeNul); }, nullptr},
      // Last, so the line it adds stays. Wine drops an empty first line when it saves,
      // and reading its own file again it would skip the mark after all.
      {"a UTF-8 byte-order mark: Windows reads it as part of the first line, so a section header there opens no "
       "section; Wine skips it. Wine's copy starts with a line \"#\" before the mark (a key without '=' to both)",
       [](const std::string& text) { return text.starts_with(Utf8Mark); },
       [](const std::string& text) { return "#\r\n" + text; }},
  };
  return differences;
}

// Each test sees the text as the earlier rewrites left it. "[] x" is first cut to "[]" and then
// becomes "[]]"; in the other order the cut would undo the second rewrite. The names are appended,
// include differences without a rewrite, and may be left out with a null pointer.
std::string AsWindowsReadsIt(std::string text, std::vector<std::string>* names) {
  for (const WineDifference& difference : WineDifferences()) {
    if (!difference.applies(text)) continue;
    if (difference.rewrite) text = difference.rewrite(text);
    if (names) names->push_back(difference.name);
  }
  return text;
}

bool IsSavedOtherwiseByWine(const std::string& text) {
  for (const WineDifference& difference : WineDifferences())
    if (!difference.rewrite && difference.applies(text)) return true;
  return false;
}

// Any other encoding name returns the text's bytes unchanged.
std::string IniFileBytes(const std::string& text, const std::string& encoding) {
  if (encoding == "utf-16le") return ProfileEncodeUtf16(text, ProfileEncoding::Utf16Le);
  if (encoding == "utf-16be") return ProfileEncodeUtf16(text, ProfileEncoding::Utf16Be);
  if (encoding == "windows-1252") return AnsiFromUtf8(text);
  return text;
}

// Lines are compared by position, without realigning: one line inserted on one side can make all
// later ones differ.
LineDiff DiffLines(const std::vector<std::string>& linuxLines, const std::vector<std::string>& windowsLines,
                   const std::function<bool(const std::string&, const std::string&)>& equal) {
  constexpr size_t Shown = 5;
  LineDiff diff;
  std::ostringstream report;
  const size_t common = std::min(linuxLines.size(), windowsLines.size());
  for (size_t i = 0; i < common; ++i) {
    if (equal(linuxLines[i], windowsLines[i])) continue;
    // Every difference is counted but only the first five are written out. With eight, the report
    // ends its list with "... and 3 more differing lines".
    if (diff.differing++ >= Shown) continue;
    report << "line " << i + 1 << ":\n";
    if (i > 0) report << "    before:  " << Shorten(linuxLines[i - 1]) << "\n";
    report << "  - linux:   " << Shorten(linuxLines[i]) << "\n";
    report << "  + windows: " << Shorten(windowsLines[i]) << "\n";
  }
  if (diff.differing > Shown) report << "... and " << diff.differing - Shown << " more differing lines\n";
  if (linuxLines.size() != windowsLines.size()) {
    diff.differing += std::max(linuxLines.size(), windowsLines.size()) - common;
    const bool linuxLonger = linuxLines.size() > windowsLines.size();
    const std::vector<std::string>& longer = linuxLonger ? linuxLines : windowsLines;
    report << (linuxLonger ? "linux" : "windows") << " has " << longer.size() - common << " more lines ("
           << linuxLines.size() << " against " << windowsLines.size() << "), from line " << common + 1 << ": "
           << Shorten(longer[common]) << "\n";
  }
  diff.report = report.str();
  return diff;
}

// Splits at LF only, unlike IniLines: a CR stays at the end of its line, so a difference in line
// endings shows.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string IniText(const std::string& bytes) {
  const ProfileEncoding encoding = ProfileEncodingOf(bytes);
  return encoding == ProfileEncoding::Ansi ? bytes : ProfileDecodeUtf16(bytes, encoding);
}

// Two missing files are the same, one missing is not. The encoding counts too, so equal settings
// saved in another encoding differ, while comments and spacing do not matter.
bool SameSettings(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return ProfileEncodingOf(*a) == ProfileEncodingOf(*b) && IniMeaning(*a) == IniMeaning(*b);
}

// Clears the write bits alone and keeps the others; a failure throws, as no error code is passed.
void MakeReadOnly(const std::filesystem::path& path) {
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

std::vector<IniEntry> IniMeaning(const std::string& bytes) {
  const std::string text = IniText(bytes);
  std::vector<IniEntry> entries;
  std::string section;
  // Starts true so that the part before the first header, which has an empty section name, gets no
  // entry of its own when it holds no keys.
  bool sectionHasKeys = true;
  for (std::string line : IniLines(text)) {
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // A section without keys gets an entry with an empty key, so a lost or added header changes
      // the meaning. "[a]", "[b]", "k=1" gives a's empty entry, then k in b.
      if (!sectionHasKeys) entries.push_back({section, "", ""});
      const size_t close = line.find(']');
      // Without a ']' the name runs to the end of the line: "[abc" opens abc.
      section = UpToNul(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      sectionHasKeys = false;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Split at the first '=', so "k = a=b" has the value "a=b". Trimming comes before the cut at
    // the NUL, which keeps a blank just before it: "k=a \0b" reads as "a ".
    entries.push_back({section, UpToNul(Trim(line.substr(0, equals))), UpToNul(Trim(line.substr(equals + 1)))});
    sectionHasKeys = true;
  }
  // The last section has no following header to record it when it is empty.
  if (!sectionHasKeys) entries.push_back({section, "", ""});
  return entries;
}

std::vector<std::string> IniMeaningLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const IniEntry& entry : IniMeaning(text))
    lines.push_back("[" + entry.section + "] " + entry.key + (entry.key.empty() ? "" : " = " + entry.value));
  return lines;
}

// Nothing is returned only when the file cannot be opened; an empty file gives an empty string, so
// callers can tell the two apart.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
