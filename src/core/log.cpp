// Tankora.log: the load's findings and the failed saves, in short CR LF lines.
#include "core/log.h"

#include <cstdio>

#include "core/session_record.h"
#include "core/version.h"
#include "fuel/tank.h"
#include "game/vehicle_memory.h"
#include "platform/platform.h"

namespace {

// Failed saves after this many are counted in one last line instead.
constexpr int MostFailedSaves = 8;
// A longer path is cut, so that a line stays short.
constexpr size_t LongestPath = 512;

// One load's log. Text reaches the file through Append, which obeys isStarted, isBroken and
// written; WriteLoadLog must come first, because until it sets isStarted Append drops what it is
// given. Resetting the whole record lets the next load report its own first values and failures.
struct LogState {
  std::string path;  // set when the load's log starts
  bool isStarted = false;
  bool isBroken = false;  // a write failed: nothing more is tried this load
  // Bytes appended so far; Append keeps it from passing LogLimitBytes.
  size_t written = 0;
  bool isFirstValuesLogged = false;
  bool isFailureLogged = false;
  // Counts every failed save of the load, including those that get no line.
  int failedSaves = 0;
};
LogState Log = {};

// Plain ASCII: any other byte becomes '?', control characters included.
std::string Ascii(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return out;
}

void Append(std::string text) {
  if (!Log.isStarted || Log.isBroken) return;
  // A text that does not fit is dropped whole, never cut, and a shorter one may still fit later:
  // with 65500 bytes written, 40 more are refused and 36 accepted.
  if (Log.written + text.size() > LogLimitBytes) return;
  if (!LogFileAppend(Log.path.c_str(), text.data(), text.size())) {
    Log.isBroken = true;
    return;
  }
  Log.written += text.size();
}

std::string Line(const std::string& text) { return Ascii(text) + "\r\n"; }

std::string Hex(size_t value) {
  // Room for "0x", the 16 digits of a 64-bit value and the closing zero, 19 bytes in all.
  char text[24];
  std::snprintf(text, sizeof text, "0x%zX", value);
  return text;
}

std::string Number(double value) {
  char text[32];
  // Six significant digits hide the noise of a float widened to double: 0.2f prints as 0.2, not
  // 0.200000003.
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The code's sequence a field's offset came from, for the field's line.
std::string FromSequence(const FieldFinding& f) {
  return f.sequence != nullptr ? std::string("; the code's ") + f.sequence : "";
}

// The index doubles as the VehicleField value, so VehicleMemory.fields must stay in the enum's
// order.
std::string FieldLine(size_t i) {
  const FieldFinding& f = VehicleMemory.fields[i];
  std::string line = std::string(VehicleFieldName(static_cast<VehicleField>(i))) + ": ";
  switch (f.source) {
    case FieldSource::Both:
      return line + Hex(f.offset) + " (code and table agree" + FromSequence(f) + ")";
    case FieldSource::Code:
      return line + Hex(f.offset) + " (code" + FromSequence(f) + "; the table has none for this build)";
    case FieldSource::Table:
      return line + Hex(f.offset) + " (table; not found in the code)";
    case FieldSource::Disagree:
      // Neither offset is preferred here, so both are printed instead of f.offset.
      return line + "code " + Hex(f.code) + ", table " + Hex(f.table) + ": they disagree";
    case FieldSource::None:
      break;
  }
  return line + "unknown (not found in the code, none in the table)";
}

std::string SafeModeLine() {
  switch (VehicleMemory.safeMode) {
    case SafeModeReason::None:
      return "Safe mode: off";
    case SafeModeReason::NoPool:
      return "Safe mode: on, the entity pool was not found and Script Hook V has no getScriptHandleBaseAddress";
    case SafeModeReason::NoLookup:
      return "Safe mode: on, the newer PC edition's vehicles are reached only through Script Hook V's "
             "getScriptHandleBaseAddress, which this Script Hook V lacks";
    case SafeModeReason::FieldUnknown:
      return "Safe mode: on, a vehicle field is known neither from the code nor from the table";
    case SafeModeReason::Disagree:
      return "Safe mode: on, the code and the table disagree";
    case SafeModeReason::Layout:
      return "Safe mode: on, the fields' offsets are not laid out as the game keeps them";
    case SafeModeReason::Implausible:
      return "Safe mode: on, a vehicle's values are not the game's";
  }
  return "Safe mode: on";
}

std::string EditionText(int32_t version) {
  return EditionOfVersion(version) == GameEdition::Newer ? "newer PC edition" : "original PC edition";
}

std::string GameVersionLine() {
  const int32_t version = VehicleMemory.gameVersion;
  const BuildName build = BuildNameForVersion(version);
  std::string line = "Game version: " + std::to_string(version);
  if (build.name != nullptr && build.certain) return line + " (" + build.name + ", " + EditionText(version) + ")";
  // Only an uncertain name gets this far, as the line above has returned for a certain one.
  if (build.name != nullptr)
    return line + " (" + EditionText(version) + "; the copies of Script Hook V's header name this number "
                  "differently: " + build.name + " by one of them, uncertain)";
  return line + " (" + EditionText(version) + "; a number the copies of Script Hook V's header do not name)";
}

std::string RecordLine() {
  if (!VehicleMemory.isRecordedBuild)
    return "Public record: does not cover this build; the game's code alone gives the fields";
  // One field absent from the table is enough to call the cover partial.
  for (const FieldFinding& f : VehicleMemory.fields)
    if (!f.inTable) return "Public record: covers this build in part; the game's code gives the other fields";
  return "Public record: covers this build";
}

std::string LookupLine() {
  switch (VehicleMemory.lookup) {
    case EntityLookup::Host:
      return "Entity lookup: Script Hook V's getScriptHandleBaseAddress";
    case EntityLookup::Pool:
      return "Entity lookup: the game's entity pool (this Script Hook V has no getScriptHandleBaseAddress)";
    case EntityLookup::None:
      break;
  }
  // With no lookup chosen, the host's function may still have been found; the line blames its
  // absence only when it really is absent.
  return VehicleMemory.hostLookupFound ? "Entity lookup: none" : "Entity lookup: none (this Script Hook V has no getScriptHandleBaseAddress)";
}

std::string ValuesText(const VehicleValues& v) {
  return Number(v.fuelLevel) + " L, top gear " + std::to_string(v.topGear) + ", RPM " + Number(v.rpm) +
         ", throttle " + Number(v.throttle);
}

// The failed values' names, lower case, in field order.
std::string FailedFieldsText(uint8_t failed) {
  std::string text;
  for (size_t i = 0; i < VehicleFieldCount; ++i) {
    const auto field = static_cast<VehicleField>(i);
    // Each field owns one bit of the mask, so several failed values can be named in one line.
    if ((failed & FieldBit(field)) == 0) continue;
    std::string name = VehicleFieldName(field);
    // Shifts a capital to lower case, 'T' (84) to 't' (116). It relies on each name starting with
    // a capital A to Z; RPM is an abbreviation and stays as it is.
    if (name != "RPM") name[0] = static_cast<char>(name[0] - 'A' + 'a');
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

std::string PathText(const std::string& path) {
  if (path.size() <= LongestPath) return path;
  // The end is kept because it holds the file name: a 600-byte path becomes "..." and its last 512
  // bytes.
  return "..." + path.substr(path.size() - LongestPath);
}

// The folder of the settings file (up to and including its last '\' or '/') + LogFileName.
std::string LogFilePath(const std::string& settingsPath) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0: the folder is then empty
  // and the bare file name remains.
  return settingsPath.substr(0, settingsPath.find_last_of("\\/") + 1) + LogFileName;
}

}  // namespace

void ResetLog() { Log = {}; }

void WriteLoadLog(const std::string& settingsPath, int32_t stationsLoaded) {
  ResetLog();
  Log.path = LogFilePath(settingsPath);
  Log.isStarted = true;
  if (!LogFileCreate(Log.path.c_str())) {
    Log.isBroken = true;
    return;
  }
  // The lines below report what VehicleMemory holds, so the fields are resolved before any of them
  // is built.
  ResolveVehicleFields();
  std::string text = Line(std::string("Tankora ") + TankoraVersionText);
  text += Line(GameVersionLine());
  text += Line(RecordLine());
  text += Line(LookupLine());
  text += Line(entityPoolAddress != nullptr ? "Entity pool: found at +" + Hex(VehicleMemory.poolInstructionAt) + " (" +
                                                  VehicleMemory.poolSequence + ")"
                                            : std::string("Entity pool: not found"));
  for (size_t i = 0; i < VehicleFieldCount; ++i) text += Line(FieldLine(i));
  text += Line(SafeModeLine());
  const std::string missing = MissingDecoratorNames();
  text += Line(missing.empty() ? std::string("Decorators: registered")
                               : "Decorators: not registered: " + missing +
                                     (HasTankDecorators() ? " (the fuel level is not shared)" : " (no fuel tanks)"));
  text += Line("Settings file: " + PathText(settingsPath));
  // Tests the file now, after the settings were loaded, rather than using a result kept from that
  // load.
  text += Line(FileReadable(settingsPath.c_str()) ? "Settings file read: yes"
                                                   : "Settings file read: no (missing or unreadable; defaults used)");
  text += Line("Stations loaded: " + std::to_string(stationsLoaded));
  // The whole head goes out in one append, so it costs one write and counts against the limit as
  // one text.
  Append(std::move(text));
}

// Runs after every fuel tick, so each finding has a flag that is set before the append; a finding
// that Append drops is therefore not tried again.
void LogLateFindings() {
  const VehicleMemoryState& m = VehicleMemory;
  std::string text;
  if (!Log.isFirstValuesLogged && m.checked) {
    Log.isFirstValuesLogged = true;
    text += Line(std::string("First vehicle values: ") + (m.plausible ? "plausible" : "implausible") + " (" +
                 ValuesText(m.firstValues) + ")");
  }
  // Independent of the first values, so both findings can go out in the same call.
  if (!Log.isFailureLogged && m.hasFailure) {
    Log.isFailureLogged = true;
    text += Line("Vehicle values: vehicle " + std::to_string(m.failedVehicleNumber) + " of this load fails on " +
                 FailedFieldsText(m.failedFields) + " (" + ValuesText(m.failedValues) + ")");
    // Safe mode is stated again because it may have changed since the head was written.
    text += Line(SafeModeLine());
  }
  if (!text.empty()) Append(std::move(text));
}

void LogFailedSave(const std::string& what) {
  // Comes before the early returns, so the session record hears of failures that the log leaves
  // out.
  RecordFailedSave();
  Log.failedSaves += 1;
  // With a limit of 8, failures 1 to 8 get a line each, the 9th writes the closing notice, and
  // from the 10th on nothing is added.
  if (Log.failedSaves > MostFailedSaves + 1) return;
  if (Log.failedSaves == MostFailedSaves + 1) {
    Append(Line("Further failed saves are not logged"));
    return;
  }
  // The settings file's path is in the log's head; the reason is the system's answer
  // to the last write that failed.
  Append(Line("Failed save: " + what + " (" + ProfileWriteFailure() + ")"));
}
