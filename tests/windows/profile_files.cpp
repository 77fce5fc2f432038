// Hand-edited settings files from a seed.
#include "profile_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string_view>

#include "config/settings.h"
#include "platform/profile_text.h"
#include "stations/station_table.h"

namespace {

using Random = std::mt19937;

// Draws from 0 to n - 1, both included. n must be at least 1: for 0 the unsigned n - 1 wraps to
// the largest size_t and the result indexes far outside a table.
size_t Below(Random& random, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
bool Chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }
template <typename T, size_t N>
const T& Pick(Random& random, const std::array<T, N>& from) {
  return from[Below(random, N)];
}

// The order is shared with EncodingKinds in GenerateIni, which is indexed by the enumerator's
// value; a new encoding needs its label at the same place.
enum class Encoding { Ascii, Windows1252, Utf8, Utf8Mark, Utf16Le, Utf16Be };

// Passed by reference through every step, so all draws come from one sequence. Adding, dropping or
// moving a draw changes everything generated after it for the same seed.
struct Maker {
  Random random;
  Encoding encoding = Encoding::Ascii;
  std::vector<std::string> kinds;

  // Keeps each label once, in the order of first use, so callers may report the same feature
  // repeatedly.
  void Kind(const std::string& kind) {
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
};

// Characters beyond ASCII, as the file's encoding holds them. A UTF-16 file's text is
// built as UTF-8, then encoded.
std::string OtherCharacter(Maker& m) {
  static constexpr std::array<std::string_view, 14> Unicode = {
      "\u00e9", "\u00f3", "\u00a0", "\u20ac", "\u0141", "\u017a", "\u2603", "\U0001F697",
      "\uff21", "\u221e", "\u2013", "\u0178", "\u00ff", "\u3001"};
  switch (m.encoding) {
    // An ASCII file gets a plain letter and no label, which keeps its bytes below 0x80.
    case Encoding::Ascii:
      return "x";
    case Encoding::Windows1252: {
      m.Kind("windows-1252 bytes");
      static constexpr std::array<std::string_view, 10> Bytes = {"\x80", "\x81", "\x8D", "\x9F", "\xA0",
                                                                 "\xE9", "\xFF", "\x85", "\x96", "\xC0"};
      return std::string(Pick(m.random, Bytes));
    }
    default:
      m.Kind("unicode characters");
      return std::string(Pick(m.random, Unicode));
  }
}

// Bytes a hand edit leaves in a name or a value.
std::string Noise(Maker& m) {
  switch (Below(m.random, 8)) {
    case 0:
      m.Kind("nul");
      // Built by count, because a string made from the literal "\0" would stop at the NUL and be
      // empty.
      return std::string(1, '\0');
    case 1:
      m.Kind("ctrl-z");
      return "\x1A";
    case 2:
      return "\t";
    case 3:
      return " ";
    case 4:
      return "\v";
    // The remaining three of eight draws, 5 to 7, go to a character of the file's encoding.
    default:
      return OtherCharacter(m);
  }
}

// Inserts at most one piece of noise. The offset runs from 0 to text.size(), so an empty text
// works too and noise can land at either end. It counts bytes, not characters.
std::string Sprinkle(Maker& m, std::string text, double chance) {
  if (!Chance(m.random, chance)) return text;
  const size_t at = Below(m.random, text.size() + 1);
  return text.insert(at, Noise(m));
}

std::string Blanks(Maker& m) {
  static constexpr std::array<std::string_view, 6> Forms = {"", "", "", " ", "\t", "  "};
  return std::string(Pick(m.random, Forms));
}

// A name as a player might type it: letter case, blanks, now and then a stray byte.
std::string Spelled(Maker& m, std::string name) {
  // The second chance is drawn only when the first fails: about 10% upper case, 9% lower case, 81%
  // as given.
  if (Chance(m.random, 0.1)) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (Chance(m.random, 0.1)) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return Sprinkle(m, name, 0.04);
}

std::string IntValue(Maker& m) {
  static constexpr std::array<std::string_view, 24> Forms = {
      "1", "0", "5", "11", "12", "990", "140;", "1 ; on", "-3", "+7", "0x1F", "0o17", "0b101", "0X10",
      "99999999999", "2147483648", "-2147483649", "12345678901234567890123456789012345", "\"7\"", "'5'",
      "\" 5\"", "", "F5", "--5"};
  std::string value(Pick(m.random, Forms));
  // The cast comes before the subtraction, since a size_t would wrap below zero. Draws 0 to 1199
  // give -100 to 1099.
  if (Chance(m.random, 0.3)) value = std::to_string(static_cast<int>(Below(m.random, 1200)) - 100);
  return Sprinkle(m, value, 0.08);
}

std::string TextValue(Maker& m) {
  static constexpr std::array<std::string_view, 10> Forms = {
      "Refueled tank.", "\"quoted\"", "'single'", "\"open", "text ; with a semicolon", "a=b=c", "\"\"", "",
      "  spaced  out  ", "x\"y\""};
  std::string value(Pick(m.random, Forms));
  if (Chance(m.random, 0.3)) {
    // Past the 64-byte buffer, or right at its edge.
    const size_t length = Chance(m.random, 0.5) ? 60 + Below(m.random, 8) : 64 + Below(m.random, 300);
    // The target length counts bytes, so a multi-byte character added last can overshoot it;
    // quotes added afterwards make the value two bytes longer still.
    value.clear();
    while (value.size() < length) value += Chance(m.random, 0.1) ? OtherCharacter(m) : std::string(1, 'a' + Below(m.random, 26));
    if (Chance(m.random, 0.3)) value = "\"" + value + "\"";
    m.Kind("past the buffers");
  }
  // Two separate passes, so a value may get no noise (about 72%), one piece or two.
  for (int i = 0; i < 2; ++i) value = Sprinkle(m, value, 0.15);
  return value;
}

std::string StationValue(Maker& m) {
  static constexpr std::array<std::string_view, 10> Forms = {
      "(  123| -456|   78)", "(1|2|3)", "", "(1.5|2|3)", "(1|2", "1|2|3)", "(99999999999|0|0)", "(a|b|c)",
      "\"(4|5|6)\"", "(-2000|1500|30)"};
  return Sprinkle(m, std::string(Pick(m.random, Forms)), 0.08);
}

struct SectionPlan {
  std::string name;  // as the plug-in names it, or another
  int kind = 0;      // 0 GENERAL/BAR, 1 NOTIFICATIONS, 2 STATIONS, 3 other
};

std::string Header(Maker& m, const std::string& name) {
  std::string header = "[" + Blanks(m) + Spelled(m, name) + Blanks(m) + "]";
  switch (Below(m.random, 14)) {
    case 0:
      m.Kind("text after a header");
      header += " ; comment [x]";
      break;
    case 1:
      m.Kind("']' in a header");
      header += "]";
      break;
    case 2:
      m.Kind("']' in a header");
      // Offsets run from 1 to header.size() - 1, after the opening '[' and no later than just
      // before the closing ']'. "[BAR]" can become anything from "[]BAR]" to "[BAR]]".
      header.insert(1 + Below(m.random, header.size() - 1), "]");
      break;
    case 3:
      m.Kind("header without ']'");
      header.pop_back();
      break;
    default:
      break;
  }
  // Leading blanks are added last, because the cases above count on '[' being at offset 0 and ']'
  // at the end.
  return Blanks(m) + header;
}

std::string KeyLine(Maker& m, const std::string& key, const std::string& value) {
  std::string line = Blanks(m) + Spelled(m, key) + Blanks(m);
  // The value is dropped here, though the caller has already drawn it.
  if (Chance(m.random, 0.04)) {
    m.Kind("key without '='");
    return line;
  }
  return line + "=" + Blanks(m) + value + Blanks(m);
}

// Makes 0 to 9 rounds, so a section may stay empty. A round adds one line, or two when it repeats
// a key.
std::vector<std::string> SectionLines(Maker& m, const SectionPlan& plan) {
  std::vector<std::string> lines;
  const size_t count = Below(m.random, 10);
  for (size_t i = 0; i < count; ++i) {
    if (Chance(m.random, 0.08)) {
      m.Kind("comment lines");
      lines.push_back(Blanks(m) + (Chance(m.random, 0.5) ? "; " : "# ") + TextValue(m));
      continue;
    }
    if (Chance(m.random, 0.04)) {
      m.Kind("comment lines");
      // A commented-out setting: a reader that failed to skip the comment would find a menuKey in
      // it.
      lines.push_back(Chance(m.random, 0.5) ? ";menuKey=3" : "#menuKey=4");
      continue;
    }
    if (Chance(m.random, 0.05)) {
      lines.push_back("");
      continue;
    }
    std::string key;
    std::string value;
    // A section of kind 3 draws anew for each line, so it mixes integer keys with the coords keys
    // of the last branch.
    if (plan.kind == 0 || (plan.kind == 3 && Chance(m.random, 0.5))) {
      // At least one row must match, as Below cannot draw from none: each kind 0 name in Plan
      // needs a row in IntSettingRows. An emptied name matches every row.
      std::vector<const IntSettingRow*> rows;
      for (const IntSettingRow& row : IntSettingRows)
        if (plan.kind == 3 || plan.name.empty() || plan.name == row.section) rows.push_back(&row);
      key = rows[Below(m.random, rows.size())]->key;
      value = IntValue(m);
    } else if (plan.kind == 1) {
      key = TextSettingRows[Below(m.random, TextSettingRows.size())].key;
      value = TextValue(m);
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "coords%02d", static_cast<int>(Below(m.random, StationCount)));
      key = name;
      value = StationValue(m);
    }
    // The value is already drawn, so the unknown key carries one of the usual form for its
    // section.
    if (Chance(m.random, 0.03)) key = "unknownKey";
    lines.push_back(KeyLine(m, key, value));
    if (Chance(m.random, 0.06)) {
      m.Kind("repeated keys");
      // Spelled again, so the repeat may differ in letter case. In a STATIONS section it gets an
      // integer value instead of coordinates.
      lines.push_back(KeyLine(m, key, plan.kind == 1 ? TextValue(m) : IntValue(m)));
    }
  }
  return lines;
}

std::vector<SectionPlan> Plan(Maker& m) {
  static const std::array<SectionPlan, 5> Known = {{{"GENERAL", 0}, {"BAR", 0}, {"NOTIFICATIONS", 1},
                                                    {"STATIONS", 2}, {"OTHER", 3}}};
  std::vector<SectionPlan> plan;
  const size_t count = 1 + Below(m.random, 6);
  for (size_t i = 0; i < count; ++i) {
    plan.push_back(Pick(m.random, Known));
    if (Chance(m.random, 0.05)) {
      m.Kind("[]");
      // Only the name is cleared, in the plan's own copy. The kind stays, so a former
      // NOTIFICATIONS section still gets text keys under "[]".
      plan.back().name = "";
    }
  }
  // Runs after names are cleared, so two "[]" sections count as repeated too.
  for (size_t i = 1; i < plan.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (plan[i].name == plan[j].name) m.Kind("repeated sections");
  return plan;
}

std::string LineEnding(Maker& m, int style) {
  if (style == 0) return "\r\n";
  if (style == 1) return "\n";
  if (style == 2) return "\r";
  // Styles 3 and 4 both reach this draw, made anew for each line, so two files in five mix their
  // endings.
  static constexpr std::array<std::string_view, 3> Endings = {"\r\n", "\n", "\r"};
  return std::string(Pick(m.random, Endings));
}

}  // namespace

GeneratedIni GenerateIni(uint32_t seed) {
  Maker m;
  m.random.seed(seed);
  static constexpr std::array<Encoding, 10> Encodings = {Encoding::Ascii,   Encoding::Ascii,      Encoding::Windows1252,
                                                         Encoding::Windows1252, Encoding::Utf8, Encoding::Utf8,
                                                         Encoding::Utf8Mark, Encoding::Utf16Le, Encoding::Utf16Be,
                                                         Encoding::Utf16Le};
  // Chosen before any text, because OtherCharacter depends on it.
  m.encoding = Pick(m.random, Encodings);
  static constexpr std::array<const char*, 6> EncodingKinds = {"ascii", "windows-1252", "utf-8", "utf-8 with mark",
                                                               "utf-16le", "utf-16be"};
  m.Kind(EncodingKinds[static_cast<size_t>(m.encoding)]);

  const int style = static_cast<int>(Below(m.random, 5));
  static constexpr std::array<const char*, 5> StyleKinds = {"crlf lines", "lf lines", "cr lines", "mixed lines",
                                                            "mixed lines"};
  m.Kind(StyleKinds[static_cast<size_t>(style)]);

  std::vector<std::string> lines;
  if (Chance(m.random, 0.1)) lines.push_back("; Tankora settings, edited by hand");
  if (Chance(m.random, 0.1)) lines.push_back(KeyLine(m, "menuKey", IntValue(m)));  // before any section
  for (const SectionPlan& section : Plan(m)) {
    lines.push_back(Header(m, section.name));
    for (std::string& line : SectionLines(m, section)) lines.push_back(std::move(line));
  }

  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    // Lines before the last always get an ending, and the chance is drawn for the last one alone.
    if (i + 1 < lines.size() || !Chance(m.random, 0.15)) text += LineEnding(m, style);
  }
  // Looks at the text itself: when the last line is blank and got no ending, the text still ends
  // with the previous line's. The check precedes the Ctrl-Z, which would otherwise hide a final
  // line ending.
  if (!text.empty() && !(text.back() == '\n' || text.back() == '\r')) m.Kind("no final line ending");
  if (Chance(m.random, 0.05)) {
    m.Kind("ctrl-z");
    text += "\x1A";
  }

  GeneratedIni ini;
  switch (m.encoding) {
    case Encoding::Utf8Mark:
      ini.bytes = "\xEF\xBB\xBF" + text;
      break;
    case Encoding::Utf16Le:
      // Encoding comes after the endings and the Ctrl-Z are in place, so they become UTF-16 units
      // like the rest.
      ini.bytes = ProfileEncodeUtf16(text, ProfileEncoding::Utf16Le);
      break;
    case Encoding::Utf16Be:
      ini.bytes = ProfileEncodeUtf16(text, ProfileEncoding::Utf16Be);
      break;
    default:
      ini.bytes = text;
  }
  ini.isReadOnly = Chance(m.random, 0.08);
  if (ini.isReadOnly) m.Kind("read-only");
  // Moved out last, once the read-only label is in; m.kinds must not be used after this.
  ini.kinds = std::move(m.kinds);
  return ini;
}
