// Private-profile rules on a file's text in memory.
#include "platform/profile_text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view AddedLineEnding = "\r\n";

// The shared rules of profile_entry.cpp, under short names.
bool IsProfileBlank(char c) { return IsProfileBlankByte(c); }
std::string_view Trim(std::string_view s) { return ProfileTrim(s); }
bool NamesEqual(std::string_view a, std::string_view b) { return ProfileNamesEqual(a, b); }
bool IsComment(std::string_view name) { return IsProfileComment(name); }

// A name or value read from a line ends at a NUL byte, blanks before it kept. Wine
// keeps each as a zero-terminated string cut from the line after its blanks are
// trimmed, and no Windows case we know of reads otherwise (Wine's profile code is
// tested against Windows): "k=\0" + "5" reads as empty, "k=a\0b" as "a".
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// A name as it matches: ASCII letters in lower case.
std::string MatchName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}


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
  bool isCutAtNul = false;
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
      parsed.name = UpToNul(Trim(trimmed.substr(1, close - 1)));
      return parsed;
    }
  }
  parsed.kind = LineKind::Key;
  parsed.isCutAtNul = trimmed.find('\0') != std::string_view::npos;
  const size_t offset = line.begin + static_cast<size_t>(trimmed.data() - content.data());
  const size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) {
    parsed.name = UpToNul(trimmed);
    parsed.replaceFrom = offset + trimmed.size();
    return parsed;
  }
  parsed.name = UpToNul(Trim(trimmed.substr(0, equals)));
  parsed.hasValue = true;
  size_t valueStart = equals + 1;
  while (valueStart < trimmed.size() && IsProfileBlank(trimmed[valueStart])) ++valueStart;
  parsed.value = UpToNul(trimmed.substr(valueStart));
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

// Windows' best fit from Unicode to code page 1252, used by its conversion to the
// ANSI code page unless the caller asks otherwise: the characters above U+00FF of
// the WCTABLE of Microsoft's bestfit1252.txt (published with the Unicode
// Consortium's mapping tables, MAPPINGS/VENDORS/MICSFT/WindowsBestFit), but for
// the fullwidth forms U+FF01 to U+FF5E, which map to ASCII by a sum (AnsiBestFit).
struct BestFit {
  char16_t unicode;
  unsigned char ansi;
};
constexpr BestFit BestFit1252[] = {
    {0x0100, 0x41}, {0x0101, 0x61}, {0x0102, 0x41}, {0x0103, 0x61}, {0x0104, 0x41}, {0x0105, 0x61}, {0x0106, 0x43},
    {0x0107, 0x63}, {0x0108, 0x43}, {0x0109, 0x63}, {0x010A, 0x43}, {0x010B, 0x63}, {0x010C, 0x43}, {0x010D, 0x63},
    {0x010E, 0x44}, {0x010F, 0x64}, {0x0110, 0xD0}, {0x0111, 0x64}, {0x0112, 0x45}, {0x0113, 0x65}, {0x0114, 0x45},
    {0x0115, 0x65}, {0x0116, 0x45}, {0x0117, 0x65}, {0x0118, 0x45}, {0x0119, 0x65}, {0x011A, 0x45}, {0x011B, 0x65},
    {0x011C, 0x47}, {0x011D, 0x67}, {0x011E, 0x47}, {0x011F, 0x67}, {0x0120, 0x47}, {0x0121, 0x67}, {0x0122, 0x47},
    {0x0123, 0x67}, {0x0124, 0x48}, {0x0125, 0x68}, {0x0126, 0x48}, {0x0127, 0x68}, {0x0128, 0x49}, {0x0129, 0x69},
    {0x012A, 0x49}, {0x012B, 0x69}, {0x012C, 0x49}, {0x012D, 0x69}, {0x012E, 0x49}, {0x012F, 0x69}, {0x0130, 0x49},
    {0x0131, 0x69}, {0x0134, 0x4A}, {0x0135, 0x6A}, {0x0136, 0x4B}, {0x0137, 0x6B}, {0x0139, 0x4C}, {0x013A, 0x6C},
    {0x013B, 0x4C}, {0x013C, 0x6C}, {0x013D, 0x4C}, {0x013E, 0x6C}, {0x0141, 0x4C}, {0x0142, 0x6C}, {0x0143, 0x4E},
    {0x0144, 0x6E}, {0x0145, 0x4E}, {0x0146, 0x6E}, {0x0147, 0x4E}, {0x0148, 0x6E}, {0x014C, 0x4F}, {0x014D, 0x6F},
    {0x014E, 0x4F}, {0x014F, 0x6F}, {0x0150, 0x4F}, {0x0151, 0x6F}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0154, 0x52},
    {0x0155, 0x72}, {0x0156, 0x52}, {0x0157, 0x72}, {0x0158, 0x52}, {0x0159, 0x72}, {0x015A, 0x53}, {0x015B, 0x73},
    {0x015C, 0x53}, {0x015D, 0x73}, {0x015E, 0x53}, {0x015F, 0x73}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0162, 0x54},
    {0x0163, 0x74}, {0x0164, 0x54}, {0x0165, 0x74}, {0x0166, 0x54}, {0x0167, 0x74}, {0x0168, 0x55}, {0x0169, 0x75},
    {0x016A, 0x55}, {0x016B, 0x75}, {0x016C, 0x55}, {0x016D, 0x75}, {0x016E, 0x55}, {0x016F, 0x75}, {0x0170, 0x55},
    {0x0171, 0x75}, {0x0172, 0x55}, {0x0173, 0x75}, {0x0174, 0x57}, {0x0175, 0x77}, {0x0176, 0x59}, {0x0177, 0x79},
    {0x0178, 0x9F}, {0x0179, 0x5A}, {0x017A, 0x7A}, {0x017B, 0x5A}, {0x017C, 0x7A}, {0x017D, 0x8E}, {0x017E, 0x9E},
    {0x0180, 0x62}, {0x0189, 0xD0}, {0x0191, 0x83}, {0x0192, 0x83}, {0x0197, 0x49}, {0x019A, 0x6C}, {0x019F, 0x4F},
    {0x01A0, 0x4F}, {0x01A1, 0x6F}, {0x01AB, 0x74}, {0x01AE, 0x54}, {0x01AF, 0x55}, {0x01B0, 0x75}, {0x01B6, 0x7A},
    {0x01C0, 0x7C}, {0x01C3, 0x21}, {0x01CD, 0x41}, {0x01CE, 0x61}, {0x01CF, 0x49}, {0x01D0, 0x69}, {0x01D1, 0x4F},
    {0x01D2, 0x6F}, {0x01D3, 0x55}, {0x01D4, 0x75}, {0x01D5, 0x55}, {0x01D6, 0x75}, {0x01D7, 0x55}, {0x01D8, 0x75},
    {0x01D9, 0x55}, {0x01DA, 0x75}, {0x01DB, 0x55}, {0x01DC, 0x75}, {0x01DE, 0x41}, {0x01DF, 0x61}, {0x01E4, 0x47},
    {0x01E5, 0x67}, {0x01E6, 0x47}, {0x01E7, 0x67}, {0x01E8, 0x4B}, {0x01E9, 0x6B}, {0x01EA, 0x4F}, {0x01EB, 0x6F},
    {0x01EC, 0x4F}, {0x01ED, 0x6F}, {0x01F0, 0x6A}, {0x0261, 0x67}, {0x02B9, 0x27}, {0x02BA, 0x22}, {0x02BC, 0x27},
    {0x02C4, 0x5E}, {0x02C6, 0x88}, {0x02C8, 0x27}, {0x02C9, 0xAF}, {0x02CA, 0xB4}, {0x02CB, 0x60}, {0x02CD, 0x5F},
    {0x02DA, 0xB0}, {0x02DC, 0x98}, {0x0300, 0x60}, {0x0301, 0xB4}, {0x0302, 0x5E}, {0x0303, 0x7E}, {0x0304, 0xAF},
    {0x0305, 0xAF}, {0x0308, 0xA8}, {0x030A, 0xB0}, {0x030E, 0x22}, {0x0327, 0xB8}, {0x0331, 0x5F}, {0x0332, 0x5F},
    {0x037E, 0x3B}, {0x0393, 0x47}, {0x0398, 0x54}, {0x03A3, 0x53}, {0x03A6, 0x46}, {0x03A9, 0x4F}, {0x03B1, 0x61},
    {0x03B2, 0xDF}, {0x03B4, 0x64}, {0x03B5, 0x65}, {0x03BC, 0xB5}, {0x03C0, 0x70}, {0x03C3, 0x73}, {0x03C4, 0x74},
    {0x03C6, 0x66}, {0x04BB, 0x68}, {0x0589, 0x3A}, {0x066A, 0x25}, {0x2000, 0x20}, {0x2001, 0x20}, {0x2002, 0x20},
    {0x2003, 0x20}, {0x2004, 0x20}, {0x2005, 0x20}, {0x2006, 0x20}, {0x2010, 0x2D}, {0x2011, 0x2D}, {0x2013, 0x96},
    {0x2014, 0x97}, {0x2017, 0x3D}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94},
    {0x201E, 0x84}, {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2024, 0xB7}, {0x2026, 0x85}, {0x2030, 0x89},
    {0x2032, 0x27}, {0x2035, 0x60}, {0x2039, 0x8B}, {0x203A, 0x9B}, {0x2044, 0x2F}, {0x2070, 0xB0}, {0x2074, 0x34},
    {0x2075, 0x35}, {0x2076, 0x36}, {0x2077, 0x37}, {0x2078, 0x38}, {0x207F, 0x6E}, {0x2080, 0x30}, {0x2081, 0x31},
    {0x2082, 0x32}, {0x2083, 0x33}, {0x2084, 0x34}, {0x2085, 0x35}, {0x2086, 0x36}, {0x2087, 0x37}, {0x2088, 0x38},
    {0x2089, 0x39}, {0x20A1, 0xA2}, {0x20A4, 0xA3}, {0x20A7, 0x50}, {0x20AC, 0x80}, {0x2102, 0x43}, {0x2107, 0x45},
    {0x210A, 0x67}, {0x210B, 0x48}, {0x210C, 0x48}, {0x210D, 0x48}, {0x210E, 0x68}, {0x2110, 0x49}, {0x2111, 0x49},
    {0x2112, 0x4C}, {0x2113, 0x6C}, {0x2115, 0x4E}, {0x2118, 0x50}, {0x2119, 0x50}, {0x211A, 0x51}, {0x211B, 0x52},
    {0x211C, 0x52}, {0x211D, 0x52}, {0x2122, 0x99}, {0x2124, 0x5A}, {0x2128, 0x5A}, {0x212A, 0x4B}, {0x212B, 0xC5},
    {0x212C, 0x42}, {0x212D, 0x43}, {0x212E, 0x65}, {0x212F, 0x65}, {0x2130, 0x45}, {0x2131, 0x46}, {0x2133, 0x4D},
    {0x2134, 0x6F}, {0x2205, 0xD8}, {0x2212, 0x2D}, {0x2213, 0xB1}, {0x2215, 0x2F}, {0x2216, 0x5C}, {0x2217, 0x2A},
    {0x2218, 0xB0}, {0x2219, 0xB7}, {0x221A, 0x76}, {0x221E, 0x38}, {0x2223, 0x7C}, {0x2229, 0x6E}, {0x2236, 0x3A},
    {0x223C, 0x7E}, {0x2248, 0x98}, {0x2261, 0x3D}, {0x2264, 0x3D}, {0x2265, 0x3D}, {0x226A, 0xAB}, {0x226B, 0xBB},
    {0x22C5, 0xB7}, {0x2302, 0xA6}, {0x2303, 0x5E}, {0x2310, 0xAC}, {0x2320, 0x28}, {0x2321, 0x29}, {0x2329, 0x3C},
    {0x232A, 0x3E}, {0x2500, 0x2D}, {0x2502, 0xA6}, {0x250C, 0x2B}, {0x2510, 0x2B}, {0x2514, 0x2B}, {0x2518, 0x2B},
    {0x251C, 0x2B}, {0x2524, 0xA6}, {0x252C, 0x2D}, {0x2534, 0x2D}, {0x253C, 0x2B}, {0x2550, 0x2D}, {0x2551, 0xA6},
    {0x2552, 0x2B}, {0x2553, 0x2B}, {0x2554, 0x2B}, {0x2555, 0x2B}, {0x2556, 0x2B}, {0x2557, 0x2B}, {0x2558, 0x2B},
    {0x2559, 0x2B}, {0x255A, 0x2B}, {0x255B, 0x2B}, {0x255C, 0x2B}, {0x255D, 0x2B}, {0x255E, 0xA6}, {0x255F, 0xA6},
    {0x2560, 0xA6}, {0x2561, 0xA6}, {0x2562, 0xA6}, {0x2563, 0xA6}, {0x2564, 0x2D}, {0x2565, 0x2D}, {0x2566, 0x2D},
    {0x2567, 0x2D}, {0x2568, 0x2D}, {0x2569, 0x2D}, {0x256A, 0x2B}, {0x256B, 0x2B}, {0x256C, 0x2B}, {0x2580, 0xAF},
    {0x2584, 0x5F}, {0x2588, 0xA6}, {0x258C, 0xA6}, {0x2590, 0xA6}, {0x2591, 0xA6}, {0x2592, 0xA6}, {0x2593, 0xA6},
    {0x25A0, 0xA6}, {0x263C, 0xA4}, {0x2758, 0x7C}, {0x3000, 0x20}, {0x3008, 0x3C}, {0x3009, 0x3E}, {0x300A, 0xAB},
    {0x300B, 0xBB}, {0x301A, 0x5B}, {0x301B, 0x5D}, {0x30FB, 0xB7},
};

// The byte Windows writes for a character of the Basic Multilingual Plane: its own
// where the code page has it, its best fit, or '?'.
char AnsiBestFit(uint32_t c) {
  const bool isUndefined80To9F = c >= 0x80 && c <= 0x9F && Ansi80To9F[c - 0x80] == 0;
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || isUndefined80To9F) return static_cast<char>(c);
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<char>(c - 0xFEE0);
  const auto* end = std::end(BestFit1252);
  const auto* found = std::lower_bound(std::begin(BestFit1252), end, c,
                                       [](const BestFit& fit, uint32_t u) { return fit.unicode < u; });
  return found != end && found->unicode == c ? static_cast<char>(found->ansi) : '?';
}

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
    // The conversion goes by UTF-16 unit: a character past U+FFFF is two units the
    // code page lacks.
    if (c == NoCharacter) {
      out += '?';
    } else if (c >= 0x10000) {
      out += "??";
    } else {
      out += AnsiBestFit(c);
    }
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
    entry.isCutAtNul = parsed.isCutAtNul;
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
