// Private-profile rules on a file's text in memory.
#include "platform/profile_text.h"

#include <array>
#include <bit>
#include <unordered_set>

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view AddedLineEnding = "\r\n";

bool IsProfileBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsProfileBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A name as it matches: ASCII letters in lower case.
std::string MatchName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

bool IsComment(std::string_view name) { return !name.empty() && (name.front() == ';' || name.front() == '#'); }


// One line of the text: [begin, contentEnd) is its content, [contentEnd, end) its
// line ending (CR, LF, CR LF or nothing at the end of the text).
struct Line {
  size_t begin = 0;
  size_t contentEnd = 0;
  size_t end = 0;
};

Line LineAt(std::string_view text, size_t begin) {
  Line line = {begin, begin, begin};
  while (line.contentEnd < text.size() && text[line.contentEnd] != '\r' && text[line.contentEnd] != '\n') {
    ++line.contentEnd;
  }
  line.end = line.contentEnd;
  if (line.end < text.size() && text[line.end] == '\r') ++line.end;
  if (line.end < text.size() && text[line.end] == '\n' && (line.end == line.contentEnd || text[line.contentEnd] == '\r')) {
    ++line.end;
  }
  return line;
}

enum class LineKind { Blank, Section, Key };

// What a line means. For a key line, replaceFrom is the offset in the text where a
// new value goes: after the '=' and the blanks following it, or after the name when
// the line has no '='.
struct ParsedLine {
  LineKind kind = LineKind::Blank;
  std::string_view name;
  bool hasValue = false;
  std::string_view value;
  size_t replaceFrom = 0;
};

ParsedLine ParseLine(std::string_view text, const Line& line) {
  const std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
  const std::string_view trimmed = Trim(content);
  ParsedLine parsed;
  if (trimmed.empty()) return parsed;
  if (trimmed.front() == ';') return parsed;  // a comment
  if (trimmed.front() == '[') {
    const size_t close = trimmed.find(']');
    if (close != std::string_view::npos && close > 0) {
      parsed.kind = LineKind::Section;
      parsed.name = Trim(trimmed.substr(1, close - 1));
      return parsed;
    }
  }
  parsed.kind = LineKind::Key;
  const size_t offset = line.begin + static_cast<size_t>(trimmed.data() - content.data());
  const size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) {
    parsed.name = trimmed;
    parsed.replaceFrom = offset + trimmed.size();
    return parsed;
  }
  parsed.name = Trim(trimmed.substr(0, equals));
  parsed.hasValue = true;
  size_t valueStart = equals + 1;
  while (valueStart < trimmed.size() && IsProfileBlank(trimmed[valueStart])) ++valueStart;
  parsed.value = trimmed.substr(valueStart);
  // The blanks after '=' stay as they stand in the line, also those that end it (an
  // empty value), so writing the same value again leaves the same bytes.
  size_t replaceFrom = offset + equals + 1;
  while (replaceFrom < line.contentEnd && IsProfileBlank(text[replaceFrom])) ++replaceFrom;
  parsed.replaceFrom = replaceFrom;
  return parsed;
}

// Windows-1252's characters 0x80 to 0x9F; 0 where the code page has none, which
// the Windows conversion maps to the control character of the same number.
constexpr std::array<char16_t, 32> Ansi80To9F = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr uint32_t NoCharacter = 0xFFFFFFFF;

// The next character of UTF-8 text (surrogates in their three-byte form included),
// or NoCharacter for a byte that starts none, which is then skipped alone.
uint32_t NextUtf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  uint32_t c = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1Fu, least = 0x80;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0Fu, least = 0x800;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07u, least = 0x10000;
  if (length == 0 || text.size() - i < length) {
    ++i;
    return NoCharacter;
  }
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return NoCharacter;
    }
    c = (c << 6) | (byte(i + k) & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF) {
    ++i;
    return NoCharacter;
  }
  i += length;
  return c;
}

}  // namespace

ProfileEncoding ProfileEncodingOf(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return ProfileEncoding::Utf16Le;
  if (bytes.starts_with("\xFE\xFF")) return ProfileEncoding::Utf16Be;
  return ProfileEncoding::Ansi;
}

bool StartsWithUtf8Mark(std::string_view bytes) { return bytes.starts_with(Utf8Mark); }

size_t Utf8SequenceLength(std::string_view text, size_t at) {
  size_t next = at;
  return NextUtf8(text, next) == NoCharacter ? 0 : next - at;
}

std::string ProfileDecodeUtf16(std::string_view bytes, ProfileEncoding encoding) {
  const bool isLittle = encoding == ProfileEncoding::Utf16Le;
  const auto unit = [&](size_t at) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return isLittle ? (a | (b << 8u)) : ((a << 8u) | b);
  };
  std::string out;
  size_t i = bytes.size() >= 2 ? 2 : bytes.size();
  while (bytes.size() - i >= 2) {
    uint32_t c = unit(i);
    i += 2;
    if (c >= 0xD800 && c <= 0xDBFF && bytes.size() - i >= 2) {
      const uint32_t low = unit(i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string ProfileEncodeUtf16(std::string_view utf8, ProfileEncoding encoding) {
  const bool isLittle = encoding == ProfileEncoding::Utf16Le;
  std::string out;
  const auto put = [&](uint32_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += isLittle ? low : high;
    out += isLittle ? high : low;
  };
  put(0xFEFF);
  for (size_t i = 0; i < utf8.size();) {
    uint32_t c = NextUtf8(utf8, i);
    if (c == NoCharacter) c = 0xFFFD;
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

std::string AnsiFromUtf8(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t c = NextUtf8(utf8, i);
    char ansi = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) ansi = static_cast<char>(c);
    if (c >= 0x80 && c <= 0x9F && Ansi80To9F[c - 0x80] == 0) ansi = static_cast<char>(c);
    for (size_t k = 0; k < Ansi80To9F.size() && c >= 0x100 && c != NoCharacter; ++k) {
      if (Ansi80To9F[k] == c) ansi = static_cast<char>(0x80 + k);
    }
    out += ansi;
  }
  return out;
}

std::string Utf8FromAnsi(std::string_view ansi) {
  std::string out;
  for (const char byte : ansi) {
    const auto b = static_cast<unsigned char>(byte);
    const uint32_t c = (b >= 0x80 && b <= 0x9F && Ansi80To9F[b - 0x80] != 0) ? Ansi80To9F[b - 0x80] : b;
    AppendUtf8(out, c);
  }
  return out;
}

std::optional<std::string_view> ProfileFindValue(std::string_view text, std::string_view section,
                                                 std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  if (key.empty()) return std::nullopt;
  // Lines before the first header belong to the section without a name.
  bool inTarget = section.empty();
  bool seenTarget = inTarget;
  for (size_t pos = 0; pos < text.size();) {
    const Line line = LineAt(text, pos);
    pos = line.end;
    const ParsedLine parsed = ParseLine(text, line);
    if (parsed.kind == LineKind::Section) {
      if (seenTarget) return std::nullopt;
      inTarget = NamesEqual(parsed.name, section);
      seenTarget = inTarget;
    } else if (parsed.kind == LineKind::Key && inTarget && NamesEqual(parsed.name, key)) {
      if (!parsed.hasValue) return std::nullopt;
      return parsed.value;
    }
  }
  return std::nullopt;
}

std::string ProfileCopyValue(std::string_view value, size_t bufferSize) {
  if (bufferSize == 0) return {};
  bool isQuoted = false;
  if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    isQuoted = true;
    value.remove_prefix(1);
  }
  std::string copy(value.substr(0, bufferSize - 1));
  // The closing mark is removed only when the whole rest fitted in the buffer; when
  // it was the byte cut off, the last content byte goes instead.
  if (isQuoted && bufferSize >= value.size() && !copy.empty()) copy.pop_back();
  return copy;
}

int32_t ProfileParseInt(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
  bool isNegative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    isNegative = value[i] == '-';
    ++i;
  }
  uint32_t base = 10;
  if (value.size() - i >= 2 && value[i] == '0') {
    const char prefix = value[i + 1];
    if (prefix == 'b') base = 2;
    if (prefix == 'o') base = 8;
    if (prefix == 'x') base = 16;
    if (base != 10) i += 2;
  }
  uint32_t total = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    uint32_t digit = 36;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'z') digit = static_cast<uint32_t>(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z') digit = static_cast<uint32_t>(c - 'A') + 10;
    if (digit >= base) break;
    total = total * base + digit;
  }
  if (isNegative) total = 0u - total;
  return std::bit_cast<int32_t>(total);
}

std::string ProfileSetValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  // Leading blanks of a value are never read back; written, they would pile up after
  // the blanks the line keeps.
  while (!value.empty() && IsProfileBlank(value.front())) value.remove_prefix(1);
  const std::string_view sectionName = Trim(section);
  const std::string_view keyName = Trim(key);
  bool inTarget = sectionName.empty();
  bool seenTarget = inTarget;
  size_t insertAt = 0;  // after the section's last key line, or its header
  for (size_t pos = 0; pos < text.size();) {
    const Line line = LineAt(text, pos);
    pos = line.end;
    const ParsedLine parsed = ParseLine(text, line);
    if (parsed.kind == LineKind::Section) {
      if (seenTarget) break;
      inTarget = NamesEqual(parsed.name, sectionName);
      seenTarget = inTarget;
      if (inTarget) insertAt = line.end;
    } else if (parsed.kind == LineKind::Key && inTarget) {
      if (NamesEqual(parsed.name, keyName)) {
        std::string out(text.substr(0, parsed.replaceFrom));
        if (!parsed.hasValue) out += '=';
        out += value;
        out += text.substr(line.contentEnd);
        return out;
      }
      if (!IsComment(parsed.name)) insertAt = line.end;
    }
  }

  std::string added;
  if (!seenTarget) {
    insertAt = text.size();
    added.append("[").append(section).append("]").append(AddedLineEnding);
  }
  // The line before the insertion point may be the text's last, without an ending.
  if (insertAt > 0 && text[insertAt - 1] != '\n' && text[insertAt - 1] != '\r') {
    added.insert(0, AddedLineEnding);
  }
  added.append(key).append("=").append(value).append(AddedLineEnding);
  std::string out(text.substr(0, insertAt));
  out += added;
  out += text.substr(insertAt);
  return out;
}

bool IsProfileEntryWritable(std::string_view section, std::string_view key, std::string_view value) {
  const auto hasLineBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  const std::string_view keyName = Trim(key);
  if (Trim(section).empty() || keyName.empty()) return false;
  // A header ends at its first ']': a section named with one could not be read back.
  if (section.find(']') != std::string_view::npos) return false;
  if (keyName.find('=') != std::string_view::npos) return false;
  return keyName.front() != '[' && !IsComment(keyName);
}

std::vector<ProfileEntry> ProfileEntries(std::string_view text) {
  std::vector<ProfileEntry> entries;
  // Sets, so that a file of many distinct names is listed in linear time.
  std::unordered_set<std::string> seenSections = {""};
  std::unordered_set<std::string> sectionKeys;  // keys seen in the current section
  std::string_view section;
  bool isSectionRead = true;
  size_t lineNumber = 0;
  for (size_t pos = 0; pos < text.size();) {
    const Line line = LineAt(text, pos);
    pos = line.end;
    ++lineNumber;
    const ParsedLine parsed = ParseLine(text, line);
    if (parsed.kind == LineKind::Blank) continue;
    ProfileEntry entry;
    entry.line = lineNumber;
    if (parsed.kind == LineKind::Section) {
      section = parsed.name;
      isSectionRead = seenSections.insert(MatchName(section)).second;
      sectionKeys.clear();
      entry.isSection = true;
      entry.section = section;
      entry.isRead = isSectionRead;
      entries.push_back(entry);
      continue;
    }
    entry.section = section;
    entry.key = parsed.name;
    entry.hasValue = parsed.hasValue;
    entry.value = parsed.value;
    entry.isRead = sectionKeys.insert(MatchName(entry.key)).second && isSectionRead;
    entries.push_back(entry);
  }
  return entries;
}

namespace {

std::string IndexName(std::string_view section, std::string_view key) {
  return MatchName(section) + "]" + MatchName(key);
}

}  // namespace

ProfileIndex ProfileIndexOf(std::string_view text) {
  ProfileIndex index;
  for (const ProfileEntry& e : ProfileEntries(text)) {
    if (e.isSection || !e.isRead || e.key.empty()) continue;
    index.values.emplace(IndexName(e.section, e.key),
                         e.hasValue ? std::optional<std::string_view>(e.value) : std::nullopt);
  }
  return index;
}

std::optional<std::string_view> ProfileIndexFind(const ProfileIndex& index, std::string_view section,
                                                 std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  // No section is named with ']' (a header ends at its first), and the index's names
  // must not be taken apart otherwise than they were joined.
  if (key.empty() || section.find(']') != std::string_view::npos) return std::nullopt;
  const auto found = index.values.find(IndexName(section, key));
  return found != index.values.end() ? found->second : std::nullopt;
}
