// The settings checker: loads a fresh plug-in beside a copy of the file, lets the
// plug-in's LoadSettings (and SaveSettings) do the work, and prints the result row
// by row from the settings tables, with what the file holds that is never read.
#include "settings_check/settings_check.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "config/settings_file.h"
#include "console.h"
#include "core/log.h"
#include "model/text_format.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "run/host.h"
#include "run/sim.h"
#include "settings_check/scratch_folder.h"
#include "settings_check/settings_check_stations.h"
#include "stations/station_table.h"

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

constexpr int StationKeyCount = 100;  // coords00 .. coords99

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Bytes that are not UTF-8 are shown as \xNN.
std::string Quoted(std::string_view text) {
  std::ostringstream s;
  s << std::quoted(text);
  return sim::ReadableText(s.str());
}

// A text as the game gets it: the plug-in hands texts over zero-terminated.
std::string_view GameText(std::string_view text) { return text.substr(0, text.find('\0')); }

// Six significant digits: the figures come from whole settings scaled by powers of
// ten, and the single-precision product's last digits (0.015000001 for barX 15) are
// no part of what the file says.
std::string FloatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

std::string Column(std::string_view text, size_t width) {
  std::string s(text);
  if (s.size() < width) s.resize(width, ' ');
  return s + ' ';
}

bool IsKnownSection(std::string_view section) {
  return NamesEqual(section, SectionGeneral) || NamesEqual(section, SectionBar) ||
         NamesEqual(section, SectionNotifications) || NamesEqual(section, SectionStations);
}

bool IsStationKey(std::string_view key) {
  return key.size() == 8 && NamesEqual(key.substr(0, 6), "coords") && key[6] >= '0' && key[6] <= '9' &&
         key[7] >= '0' && key[7] <= '9';
}
static_assert(StationKeyCount == 100, "two digits name every station");

// The section a key of the plug-in's belongs in, or none.
std::optional<std::string_view> HomeSection(std::string_view key) {
  for (const IntSettingRow& row : IntSettingRows) {
    if (NamesEqual(key, row.key)) return row.section;
  }
  for (const TextSettingRow& row : TextSettingRows) {
    if (NamesEqual(key, row.key)) return SectionNotifications;
  }
  if (IsStationKey(key)) return SectionStations;
  return std::nullopt;
}

// Where an integer setting's value in force came from, through the plug-in's own
// profile calls on the copy it reads.
std::string IntOrigin(const std::string& path, const IntSettingRow& row) {
  const std::string raw = ProfileReadString(path.c_str(), row.section, row.key, MissingValueMark);
  if (raw == MissingValueMark) return "default: key missing";
  const int32_t low = ProfileReadInt(path.c_str(), row.section, row.key, 0);
  const int32_t high = ProfileReadInt(path.c_str(), row.section, row.key, 1);
  if (low != high) return "default: empty value";
  const std::string range = std::to_string(row.min) + " to " + std::to_string(row.max);
  if (low < row.min || low > row.max) {
    return "default: out of range " + range + " (file: " + Quoted(raw) + ", read as " + std::to_string(low) + ")";
  }
  const std::string plain = std::to_string(low);
  if (raw != plain && raw != plain + ";") return "file (" + Quoted(raw) + " read as " + plain + ")";
  return "file";
}

std::string TextOrigin(const std::string& path, const TextSettingRow& row) {
  const std::string raw = ProfileReadString(path.c_str(), SectionNotifications, row.key, MissingValueMark);
  if (raw == MissingValueMark) return "default: key missing";
  return raw.empty() ? "file: empty" : "file";
}

// Without a file every origin is the default.
void PrintSettings(const std::string& path, bool hasFile, std::ostream& out) {
  constexpr size_t KeyWidth = 21;
  constexpr size_t ValueWidth = 8;
  const auto printIntSection = [&](std::string_view section) {
    out << "[" << section << "]\n";
    for (const IntSettingRow& row : IntSettingRows) {
      if (row.section != section) continue;
      const int32_t value = Config.*row.field;
      out << "  " << Column(row.key, KeyWidth) << Column(std::to_string(value), ValueWidth)
          << (hasFile ? IntOrigin(path, row) : "default") << (row.saved ? "" : "; read only") << "\n";
    }
  };
  printIntSection(SectionGeneral);
  printIntSection(SectionBar);
  out << "[" << SectionNotifications << "]  (read only)\n";
  for (const TextSettingRow& row : TextSettingRows) {
    out << "  " << Column(row.key, KeyWidth) << Quoted(GameText(Config.*row.field)) << "  " << (hasFile ? TextOrigin(path, row) : "default")
        << "\n";
  }
}

void PrintDerived(std::ostream& out) {
  out << "Derived\n";
  out << "  refuelHelpText       " << Quoted(GameText(Config.refuelHelpText)) << "\n";
  out << "  jerryCanHelpText     " << Quoted(GameText(Config.jerryCanHelpText)) << "\n";
  out << "  fuel time            " << FloatText(E12Scale(Config.fuelTime)) << " minutes for a full tank at full consumption\n";
  out << "  fuel price           " << FloatText(E12Scale(Config.gasPrice)) << " dollars per litre"
      << (Config.payForFuel == 0 ? " (not charged: payForFuel is 0)" : "") << "\n";
  out << "  bar (screen share)   left " << FloatText(Config.barLeft) << ", centre y " << FloatText(Config.barCentreY)
      << ", width " << FloatText(Config.barWidth) << ", height " << FloatText(Config.barHeight) << "\n";
}

// Lines starting with '#' are comments to a reader, though the Windows calls see keys
// in them that no one asks for. (A ';' line is a comment to the calls too.)
bool IsHashComment(std::string_view key) { return key.starts_with('#'); }

// The plug-in's keys and sections, for the nearest name to a misspelt one.
std::vector<std::string> KnownKeys() {
  std::vector<std::string> keys;
  for (const IntSettingRow& row : IntSettingRows) keys.emplace_back(row.key);
  for (const TextSettingRow& row : TextSettingRows) keys.emplace_back(row.key);
  return keys;
}

std::vector<std::string> KnownSections() {
  return {SectionGeneral, SectionBar, SectionNotifications, SectionStations};
}

// " (did you mean "fuelTime"?)" for a near miss, with its section when it is another.
std::string KeySuggestion(std::string_view key, std::string_view section) {
  const std::optional<std::string> nearest = sim::NearestName(key, KnownKeys());
  if (!nearest) return {};
  const std::optional<std::string_view> home = HomeSection(*nearest);
  const bool elsewhere = home && !NamesEqual(*home, section);
  return " (did you mean " + Quoted(*nearest) + (elsewhere ? " in [" + std::string(*home) + "]" : "") + "?)";
}

// Why a file is no settings file at all, in one line, or none: it has a section or a
// key of the plug-in's, or nothing but blanks and comments (every setting then has its
// default, as with an empty file).
std::optional<std::string> NotASettingsFile(std::string_view bytes) {
  const ProfileEncoding encoding = ProfileEncodingOf(bytes);
  const std::string text = encoding == ProfileEncoding::Ansi ? std::string(bytes) : ProfileDecodeUtf16(bytes, encoding);
  bool hasContent = false;
  for (const ProfileEntry& e : ProfileEntries(text)) {
    if (e.isSection ? IsKnownSection(e.section) : HomeSection(e.key).has_value()) return std::nullopt;
    if (e.isSection || !IsHashComment(e.key)) hasContent = true;
  }
  if (!hasContent) return std::nullopt;
  if (encoding == ProfileEncoding::Ansi) {
    // Text holds no control bytes but tabs, line ends, form feeds and Ctrl-Z.
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f' && byte != 0x1A) || byte == 0x7F)
        return std::string(text.starts_with("MZ") ? "it is a program (binary content), not text"
                                                  : "it holds binary content (a program, a picture or an archive?), not text");
    }
  }
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && (text[first] == '{' || text[first] == '[') &&
      !nlohmann::json::parse(text, nullptr, false).is_discarded())
    return std::string("it is JSON (a scenario for tankora-sim?), not INI text");
  if (first != std::string::npos && text[first] == '{') return std::string("it looks like JSON, not INI text");
  return std::string("it has no section ([GENERAL], [BAR], [NOTIFICATIONS], [STATIONS]) and no key of "
                     "DrelinTankora.ini");
}

// The report of what the file holds that the plug-in never reads, or reads otherwise
// than the line suggests.
struct Findings {
  std::vector<std::string> unknown;
  std::vector<std::string> notAsWritten;
};

std::string KeyName(std::string_view section, std::string_view key) {
  return Quoted(key) + " in [" + std::string(section) + "]";
}

const IntSettingRow* IntRow(std::string_view key) {
  for (const IntSettingRow& row : IntSettingRows) {
    if (NamesEqual(key, row.key)) return &row;
  }
  return nullptr;
}

// An integer line reads as written when it holds the number the call reads, alone or
// followed by a ';' comment.
std::optional<std::string> IntNotAsWritten(const IntSettingRow& row, std::string_view value) {
  const std::string copy = ProfileCopyValue(value, ProfileIntBufferSize);
  const std::string fallback = "; the default " + std::to_string(row.defaultValue) + " is used";
  if (copy.empty()) return "is empty" + fallback;
  const int32_t read = ProfileParseInt(copy);
  const std::string plain = std::to_string(read);
  std::string_view rest = copy;
  const bool isPlain = rest.starts_with(plain) &&
                       [&] {
                         rest.remove_prefix(plain.size());
                         while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
                         return rest.empty() || rest.front() == ';';
                       }();
  const bool isInRange = read >= row.min && read <= row.max;
  if (isPlain && isInRange) return std::nullopt;
  std::string what = "= " + Quoted(copy) + " reads as " + plain;
  if (!isInRange) what += ", outside " + std::to_string(row.min) + " to " + std::to_string(row.max) + fallback;
  return what;
}

// A station line reads as written when it is "(x|y|z)" of whole numbers within 32
// bits, blanks around them and a ';' comment after it allowed; the plug-in's lenient
// reader makes something else of any other form, or leaves the index free.
bool IsPlainStationEntry(std::string_view text) {
  size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skipBlanks();
  if (i == text.size() || text[i++] != '(') return false;
  for (const char close : {'|', '|', ')'}) {
    skipBlanks();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return false;
    skipBlanks();
    if (i == text.size() || text[i++] != close) return false;
  }
  skipBlanks();
  return i == text.size() || text[i] == ';';
}

std::optional<std::string> StationNotAsWritten(std::string_view value) {
  const std::string read = ProfileCopyValue(value, ProfileTextBufferSize);
  if (read.empty()) return std::nullopt;  // a free index, as the plug-in writes it
  const StationEntryRead entry = ReadStationEntry(read);
  bool isSaturated = false;
  for (const CoordinateRead& c : entry.coordinates) isSaturated = isSaturated || c.isSaturated;
  if (IsPlainStationEntry(read) && !isSaturated) return std::nullopt;
  std::string what = "= " + Quoted(read);
  if (!entry.IsValid()) return what + " cannot be read: its index stays free";
  what += " loads as the station (";
  for (size_t i = 0; i < 3; ++i) what += (i ? ", " : "") + std::to_string(*entry.coordinates[i].value);
  return what + (isSaturated ? "), a number past the 32-bit range at its bound" : ")") +
         "; write it as (x|y|z) in whole metres";
}

std::optional<std::string> TextNotAsWritten(std::string_view value) {
  const std::string whole = ProfileCopyValue(value, value.size() + 2);
  const std::string read = ProfileCopyValue(value, ProfileTextBufferSize);
  if (read != whole) {
    return "is " + std::to_string(whole.size()) + " bytes long; only the first " + std::to_string(read.size()) +
           " are read";
  }
  if (read.find(';') != std::string::npos) {
    return "reads as " + Quoted(read) + ": a ';' after a value starts no comment, the text keeps it";
  }
  return std::nullopt;
}

// Windows reads a UTF-8 byte-order mark as part of the file's first line, and loses
// only that line: nothing of a blank line or a comment, but a section header's whole
// section (its keys then stand before any section) or a first key.
std::optional<std::string> MarkedFirstLineLoss(std::string_view text) {
  std::string_view line = text.substr(3);
  line = line.substr(0, line.find_first_of("\r\n"));
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty() || line.front() == ';' || line.front() == '#') return std::nullopt;
  const std::string advice = "; save it as UTF-8 without BOM, or as ANSI";
  if (line.front() == '[') {
    const std::string_view header = line.substr(0, line.find(']') == std::string_view::npos ? line.size()
                                                                                             : line.find(']') + 1);
    return "line 1: Windows reads the file's byte-order mark as part of the header " + Quoted(header) +
           ", which is lost: the keys under it, up to the next section, are never read" + advice;
  }
  std::string_view key = line.substr(0, line.find('='));
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  return "line 1: Windows reads the file's byte-order mark as part of the key " + Quoted(key) + ", which stands before any section and is never read" + advice;
}

// text is the file's text as the profile rules read it (UTF-8 for a UTF-16 file, whose
// values reach the plug-in in the ANSI code page).
Findings FindUnread(std::string_view text, bool isUtf16, bool hasUtf8Mark) {
  Findings found;
  bool isAfterHeader = false;
  bool isSectionRead = true;
  if (hasUtf8Mark) {
    if (const std::optional<std::string> lost = MarkedFirstLineLoss(text)) found.notAsWritten.push_back(*lost);
  }
  for (const ProfileEntry& e : ProfileEntries(text)) {
    const std::string where = "line " + std::to_string(e.line) + ": ";
    if (e.isSection) {
      isAfterHeader = true;
      isSectionRead = e.isRead;
      const std::string name = "section " + Quoted(e.section);
      if (!IsKnownSection(e.section)) {
        const std::optional<std::string> nearest = sim::NearestName(e.section, KnownSections());
        found.unknown.push_back(where + name + " is not a section the plug-in reads" +
                                (nearest ? " (did you mean [" + *nearest + "]?)" : ""));
      } else if (!e.isRead) {
        found.notAsWritten.push_back(where + name + " repeats an earlier section; none of its keys are read");
      }
      continue;
    }
    if (IsHashComment(e.key)) continue;
    if (!isAfterHeader) {
      // The line the byte-order mark spoilt is told of above.
      if (!(hasUtf8Mark && e.line == 1)) {
        found.notAsWritten.push_back(where + Quoted(e.key) + " stands before any section and is never read");
      }
      continue;
    }
    if (!IsKnownSection(e.section)) continue;  // told of with its section
    const std::string name = KeyName(e.section, e.key);
    const std::optional<std::string_view> home = HomeSection(e.key);
    if (!home || !NamesEqual(*home, e.section)) {
      std::string line = where + name + " is not a key the plug-in knows";
      if (home) line += " (it belongs in [" + std::string(*home) + "])";
      if (!home) line += KeySuggestion(e.key, e.section);
      found.unknown.push_back(line);
      continue;
    }
    // A repeated section's keys are told of with the section.
    if (!isSectionRead) continue;
    const std::string value = isUtf16 ? AnsiFromUtf8(e.value) : std::string(e.value);
    std::optional<std::string> problem;
    if (!e.isRead) {
      problem = "repeats an earlier line of the key; only the first is read";
    } else if (!e.hasValue) {
      problem = "has no '='; it reads as missing";
    } else if (e.isCutAtNul) {
      problem = "holds a NUL byte; only the " + std::to_string(value.size()) + " bytes before it are read";
    } else if (NamesEqual(e.section, SectionNotifications)) {
      problem = TextNotAsWritten(value);
    } else if (const IntSettingRow* row = IntRow(e.key)) {
      // A number is read from the file's own characters, not their ANSI best fits.
      problem = IntNotAsWritten(*row, e.value);
    } else if (IsStationKey(e.key)) {
      problem = StationNotAsWritten(value);
    }
    if (problem) found.notAsWritten.push_back(where + name + " " + *problem);
  }
  return found;
}

void PrintFindings(const Findings& found, std::ostream& out) {
  out << "Keys and sections unknown to the plug-in\n";
  if (found.unknown.empty()) out << "  none\n";
  for (const std::string& line : found.unknown) out << "  " << line << "\n";
  out << "Lines not read as written\n";
  if (found.notAsWritten.empty()) out << "  none\n";
  for (const std::string& line : found.notAsWritten) out << "  " << line << "\n";
}

const char* EncodingName(ProfileEncoding encoding) {
  switch (encoding) {
    case ProfileEncoding::Utf16Le: return "UTF-16 LE (Notepad's \"Unicode\")";
    case ProfileEncoding::Utf16Be: return "UTF-16 BE";
    case ProfileEncoding::Ansi: break;
  }
  return "ANSI";
}

// Fails with a message when the file cannot be used.
std::optional<std::string> ReadFileBytes(const std::string& path, std::string& bytes) {
  if (const std::optional<std::string> reason = sim::UnreadableFileReason(path)) return "settings file " + path + " " + *reason;
  std::ifstream in(path, std::ios::binary);
  if (!in) return "settings file " + path + " cannot be opened";
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return "settings file " + path + " cannot be read";
  return std::nullopt;
}

}  // namespace

size_t PrintUnreadLines(std::string_view bytes, std::ostream& out) {
  const ProfileEncoding encoding = ProfileEncodingOf(bytes);
  const std::string text = encoding == ProfileEncoding::Ansi ? std::string(bytes) : ProfileDecodeUtf16(bytes, encoding);
  const Findings found = FindUnread(text, encoding != ProfileEncoding::Ansi, StartsWithUtf8Mark(bytes));
  PrintFindings(found, out);
  return found.unknown.size() + found.notAsWritten.size();
}

int RunSettingsCheck(const SettingsCheckOptions& options, std::ostream& out, std::ostream& err) {
  const auto fail = [&](const std::string& message, int status) {
    err << "tankora-sim: error: " << message << "\n";
    return status;
  };
  std::optional<std::string> bytes;
  bool isReadOnly = false;
  if (!options.iniPath.empty()) {
    std::string read;
    if (const auto problem = ReadFileBytes(options.iniPath, read)) return fail(*problem, 2);
    if (const auto why = NotASettingsFile(read)) return fail(options.iniPath + " is not a settings file: " + *why, 2);
    bytes = std::move(read);
    std::error_code error;
    const fs::perms writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    isReadOnly = (fs::status(options.iniPath, error).permissions() & writeBits) == fs::perms::none;
  }
  size_t unreadLines = 0;
  try {
    // The folder, not the host, holds the copy, so that it goes on a stop signal too.
    sim::ScratchFolder folder("tankora-check");
    sim::RemoveOnStopSignals(folder.path(), folder.path() / SettingsFileName);
    sim::Scenario scenario;
    scenario.source = "settings check";
    scenario.pluginDir = folder.path().string();
    scenario.ini = bytes;
    scenario.iniReadOnly = isReadOnly;  // so a save fails as it would in the game
    sim::Sim host(scenario);
    // The plug-in is loaded and attached; its settings file is the copy in its folder.
    const std::string path = SettingsFilePath();
    LoadSettings();

    out << "Settings file: ";
    if (!bytes) {
      out << "none; every setting has its default\n";
    } else {
      const ProfileEncoding encoding = ProfileEncodingOf(*bytes);
      out << options.iniPath;
      if (encoding != ProfileEncoding::Ansi) {
        out << ", " << EncodingName(encoding) << ": texts reach the plug-in in the ANSI code page";
      }
      out << "\n";
    }
    // Where the game's plug-in keeps its log: beside the settings file, in the game folder.
    out << "Plug-in log: "
        << (options.iniPath.empty() ? std::string(LogFileName) + ", beside Tankora.asi in the game folder"
                                    : (fs::path(options.iniPath).parent_path() / LogFileName).string())
        << " (written at each load of the game; send it with a report)\n";
    PrintSettings(path, bytes.has_value(), out);
    PrintDerived(out);
    if (bytes) {
      unreadLines = PrintUnreadLines(*bytes, out);
      LoadStations(path);
      PrintStations(path, out);
    }

    if (!options.saveOut.empty()) {
      // A failed save tells the player on screen, a game operation the host refuses
      // outside the script: that refusal is the failure too.
      bool isSaved = false;
      try {
        isSaved = SaveSettings();
      } catch (const sim::HostFault&) {
      }
      if (!isSaved) {
        return fail(std::string("the plug-in could not save its settings file") + (isReadOnly ? " (it is read-only)" : ""), 1);
      }
      const std::optional<std::string> saved = host.SettingsBytes();
      std::ofstream file(options.saveOut, std::ios::binary | std::ios::trunc);
      if (saved) file << *saved;
      file.close();
      if (!saved || !file) return fail("cannot write " + options.saveOut, 1);
      out << "Saved as SaveSettings leaves it: " << options.saveOut << "\n";
    }
  } catch (const std::exception& e) {
    return fail(e.what(), 1);
  } catch (...) {
    return fail("the headless host stopped the check", 1);
  }
  if (options.strict && unreadLines > 0) {
    return fail("--strict: " + std::to_string(unreadLines) +
                    (unreadLines == 1 ? " line of the file is not read as written" : " lines of the file are not read as written"),
                1);
  }
  return 0;
}
