// The settings checker: loads a fresh plug-in beside a copy of the file, lets the
// plug-in's LoadSettings (and SaveSettings) do the work, and prints the result row
// by row from the settings tables, with what the file holds that is never read.
#include "settings_check.h"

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
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "settings_check_stations.h"
#include "sim.h"
#include "stations/station_table.h"

namespace {

namespace fs = std::filesystem;

constexpr int StationKeyCount = 100;  // coords00 .. coords99
// Never a value in a real file: tells a missing key from any value.
constexpr const char* MissingMark = "\x7F<missing>\x7F";

// Folds only A to Z, whatever the locale; other bytes must be equal. The size check comes first so
// that both indexes stay in range.
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// std::quoted puts a backslash before quotes and backslashes, so a value holding them prints
// longer than it is in the file.
std::string Quoted(std::string_view text) {
  std::ostringstream s;
  s << std::quoted(text);
  return s.str();
}

// to_chars gives the shortest text that reads back as the same float, so 0.1f prints as 0.1. It
// writes no terminating zero, hence the string is built from the end pointer.
std::string FloatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Pads but never cuts: a longer text pushes its row to the right, and the extra space still keeps
// it apart from the next column.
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
  // The size is tested first, which makes key[6] and key[7] valid. "coords07" and "COORDS07" pass,
  // "coords7" and "coords007" do not.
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
    // Text rows are all looked up in this one section, here and in TextOrigin.
    if (NamesEqual(key, row.key)) return SectionNotifications;
  }
  if (IsStationKey(key)) return SectionStations;
  return std::nullopt;
}

// Where an integer setting's value in force came from, through the plug-in's own
// profile calls on the copy it reads.
std::string IntOrigin(const std::string& path, const IntSettingRow& row) {
  // The mark is passed as the default, so getting it back means the key is absent, while an empty
  // value comes back as an empty string.
  const std::string raw = ProfileReadString(path.c_str(), row.section, row.key, MissingMark);
  if (raw == MissingMark) return "default: key missing";
  // The same key is read with two different defaults. A number in the file gives the same result
  // twice; if the results differ, each call fell back to its own default and the file gave no
  // number.
  const int32_t low = ProfileReadInt(path.c_str(), row.section, row.key, 0);
  const int32_t high = ProfileReadInt(path.c_str(), row.section, row.key, 1);
  if (low != high) return "default: empty value";
  const std::string range = std::to_string(row.min) + " to " + std::to_string(row.max);
  // Both limits are allowed values. The message shows the raw text beside the number read, since
  // the two can differ.
  if (low < row.min || low > row.max) {
    return "default: out of range " + range + " (file: " + Quoted(raw) + ", read as " + std::to_string(low) + ")";
  }
  const std::string plain = std::to_string(low);
  // Tells when the text is not simply the number: "42" and "42;" print as "file", while "042" read
  // as 42 is shown with both forms.
  if (raw != plain && raw != plain + ";") return "file (" + Quoted(raw) + " read as " + plain + ")";
  return "file";
}

std::string TextOrigin(const std::string& path, const TextSettingRow& row) {
  const std::string raw = ProfileReadString(path.c_str(), SectionNotifications, row.key, MissingMark);
  if (raw == MissingMark) return "default: key missing";
  // An empty text is a value in its own right and counts as coming from the file, where an empty
  // integer counts as the default.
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
      // Shows what the plug-in holds, not what the file says, so LoadSettings must have run
      // before. The origin beside it is worked out separately from the file.
      const int32_t value = Config.*row.field;
      out << "  " << Column(row.key, KeyWidth) << Column(std::to_string(value), ValueWidth)
          << (hasFile ? IntOrigin(path, row) : "default") << (row.saved ? "" : "; read only") << "\n";
    }
  };
  printIntSection(SectionGeneral);
  printIntSection(SectionBar);
  out << "[" << SectionNotifications << "]  (read only)\n";
  for (const TextSettingRow& row : TextSettingRows) {
    out << "  " << Column(row.key, KeyWidth) << Quoted(Config.*row.field) << "  " << (hasFile ? TextOrigin(path, row) : "default")
        << "\n";
  }
}

void PrintDerived(std::ostream& out) {
  out << "Derived\n";
  out << "  refuelHelpText       " << Quoted(Config.refuelHelpText) << "\n";
  out << "  jerryCanHelpText     " << Quoted(Config.jerryCanHelpText) << "\n";
  // fuelTime and gasPrice pass through E12Scale first, so these two lines show amounts, not the
  // numbers listed among the settings.
  out << "  fuel time            " << FloatText(E12Scale(Config.fuelTime)) << " minutes for a full tank at full consumption\n";
  out << "  fuel price           " << FloatText(E12Scale(Config.gasPrice)) << " dollars per litre"
      << (Config.payForFuel == 0 ? " (not charged: payForFuel is 0)" : "") << "\n";
  out << "  bar (screen share)   left " << FloatText(Config.barLeft) << ", centre y " << FloatText(Config.barCentreY)
      << ", width " << FloatText(Config.barWidth) << ", height " << FloatText(Config.barHeight) << "\n";
}

// Lines starting with ';' or '#' are comments to a reader, though the Windows calls
// see keys in them that no one asks for.
bool IsComment(std::string_view key) { return !key.empty() && (key.front() == ';' || key.front() == '#'); }

// What the file holds that the plug-in never reads, or reads differently than the
// line suggests.
void PrintUnread(std::string_view text, std::ostream& out) {
  // Each entry of the file adds at most one line to one of these two lists: unknown for names the
  // plug-in does not have, ignored for known names whose line is not taken as written.
  std::vector<std::string> unknown;
  std::vector<std::string> ignored;
  bool isAfterHeader = false;
  bool isSectionRead = true;
  for (const ProfileEntry& e : ProfileEntries(text)) {
    const std::string where = "line " + std::to_string(e.line) + ": ";
    if (e.isSection) {
      isAfterHeader = true;
      // Kept for the keys that follow: those under a repeated header are skipped below, as the
      // header's own line already reports them.
      isSectionRead = e.isRead;
      if (!e.isRead) {
        ignored.push_back(where + "[" + std::string(e.section) + "] repeats an earlier section; none of its keys are read");
      } else if (!IsKnownSection(e.section)) {
        unknown.push_back(where + "[" + std::string(e.section) + "] is not a section the plug-in reads");
      }
      continue;
    }
    if (IsComment(e.key)) continue;
    if (!isAfterHeader) {
      ignored.push_back(where + std::string(e.key) + " stands before any section and is never read");
      continue;
    }
    // Keys of repeated and unknown sections are covered by their section's line.
    if (!isSectionRead || !IsKnownSection(e.section)) continue;
    const std::string name = "[" + std::string(e.section) + "] " + std::string(e.key);
    const std::optional<std::string_view> home = HomeSection(e.key);
    // Knowing the key is not enough; it must stand in its own section. A bar key under the general
    // section is listed as unknown, with a hint where it belongs. This test comes before the one
    // for repeats, so a misplaced key is never called a repeat.
    if (!home || !NamesEqual(*home, e.section)) {
      std::string line = where + name + " is not a key the plug-in knows";
      if (home) line += " (it belongs in [" + std::string(*home) + "])";
      unknown.push_back(line);
    } else if (!e.isRead) {
      ignored.push_back(where + name + " repeats an earlier line of the key; only the first is read");
    } else if (!e.hasValue) {
      ignored.push_back(where + name + " has no '='; it reads as missing");
    } else if (NamesEqual(e.section, SectionNotifications)) {
      // Copies the value twice through the same function, once with room for all of it and once
      // with the plug-in's buffer size. Any difference between the two therefore comes from the
      // buffer's length.
      const std::string whole = ProfileCopyValue(e.value, e.value.size() + 2);
      const std::string read = ProfileCopyValue(e.value, ProfileTextBufferSize);
      if (read != whole) {
        ignored.push_back(where + name + " is " + std::to_string(whole.size()) + " bytes long; only the first " +
                          std::to_string(read.size()) + " are read");
      }
    }
  }
  out << "Keys and sections unknown to the plug-in\n";
  if (unknown.empty()) out << "  none\n";
  for (const std::string& line : unknown) out << "  " << line << "\n";
  out << "Lines not read as written\n";
  if (ignored.empty()) out << "  none\n";
  for (const std::string& line : ignored) out << "  " << line << "\n";
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::ostream& out) {
  std::error_code error;
  // The overload with an error code reports trouble through the status instead of throwing; this
  // function runs outside the caller's try block.
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    out << "error: settings file " << path << " does not exist\n";
    return false;
  }
  // Refuses folders before the open, which on some systems succeeds for them.
  if (!fs::is_regular_file(status)) {
    out << "error: settings file " << path << " is not a file\n";
    return false;
  }
  // Binary mode keeps line ends and encoding bytes as they are, so the plug-in gets an exact copy.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out << "error: settings file " << path << " cannot be opened\n";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    out << "error: settings file " << path << " cannot be read\n";
    return false;
  }
  return true;
}

}  // namespace

// Returns 0 when the check ran to its end, whatever it found in the settings, and 1 on an error,
// which is also written to out. An empty iniPath checks the defaults; an empty saveOut skips the
// save.
int RunSettingsCheck(const std::string& iniPath, const std::string& saveOut, std::ostream& out) {
  // Keeps "no file" apart from an empty file: the latter has a value, so its keys are reported as
  // missing from the file.
  std::optional<std::string> bytes;
  if (!iniPath.empty()) {
    std::string read;
    if (!ReadFileBytes(iniPath, read, out)) return 1;
    bytes = std::move(read);
  }
  try {
    sim::Scenario scenario;
    scenario.source = "settings check";
    scenario.ini = bytes;
    // Must outlive everything below, as the calls to the plug-in and SettingsBytes depend on this
    // host.
    sim::Sim host(scenario);
    // The plug-in is loaded and attached; its settings file is the copy in its folder.
    const std::string path = SettingsFilePath();
    // Fills Config, which PrintSettings and PrintDerived read.
    LoadSettings();

    out << "Settings file: " << (bytes ? iniPath : std::string("none; every setting has its default")) << "\n";
    PrintSettings(path, bytes.has_value(), out);
    PrintDerived(out);
    if (bytes) {
      // Works on the bytes read from iniPath, so its line numbers fit the user's own file.
      PrintUnread(*bytes, out);
      LoadStations(path);
      PrintStations(path, out);
    }

    if (!saveOut.empty()) {
      // Saving comes last because it rewrites the copy that the origins and stations above are
      // read from. The file at iniPath is not the one saved to.
      if (!SaveSettings()) {
        out << "error: the plug-in could not save its settings file\n";
        return 1;
      }
      const std::optional<std::string> saved = host.SettingsBytes();
      std::ofstream file(saveOut, std::ios::binary | std::ios::trunc);
      if (saved) file << *saved;
      // Closing flushes the stream, so a write that fails only at the end still shows in the test
      // below.
      file.close();
      if (!saved || !file) {
        out << "error: cannot write " << saveOut << "\n";
        return 1;
      }
      out << "Saved as SaveSettings leaves it: " << saveOut << "\n";
    }
  } catch (const std::exception& e) {
    out << "error: " << e.what() << "\n";
    return 1;
  } catch (...) {
    // Reached by anything thrown that does not derive from std::exception, which has no message to
    // print.
    out << "error: the headless host stopped the check\n";
    return 1;
  }
  return 0;
}
