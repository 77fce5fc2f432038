// Tankora.log: the load's findings and the failed saves, in short CR LF lines.
#include "core/log.h"

#include <cstdio>

#include "config/settings_file.h"
#include "core/version.h"
#include "game/vehicle_memory.h"
#include "platform/platform.h"
#include "stations/station_table.h"

namespace {

// Failed saves after this many are counted in one last line instead.
constexpr int MostFailedSaves = 8;
// A longer path is cut, so that a line stays short.
constexpr size_t LongestPath = 512;

struct LogState {
  std::string path;  // set when the load's log starts
  bool isStarted = false;
  bool isBroken = false;  // a write failed: nothing more is tried this load
  size_t written = 0;
  bool isLateLogged = false;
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
  if (Log.written + text.size() > LogLimitBytes) return;
  if (!LogFileAppend(Log.path.c_str(), text.data(), text.size())) {
    Log.isBroken = true;
    return;
  }
  Log.written += text.size();
}

std::string Line(const std::string& text) { return Ascii(text) + "\r\n"; }

std::string Hex(size_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%zX", value);
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string FieldLine(size_t i) {
  const FieldFinding& f = VehicleMemory.fields[i];
  std::string line = std::string(VehicleFieldName(static_cast<VehicleField>(i))) + ": ";
  switch (f.source) {
    case FieldSource::Both:
      return line + Hex(f.offset) + " (code and table agree)";
    case FieldSource::Code:
      return line + Hex(f.offset) + " (code; the table has no row for this build)";
    case FieldSource::Table:
      return line + Hex(f.offset) + " (table; not found in the code)";
    case FieldSource::Disagree:
      return line + "code " + Hex(f.code) + ", table " + Hex(f.table) + ": they disagree";
    case FieldSource::None:
      break;
  }
  return line + "unknown (not found in the code, no table row)";
}

std::string SafeModeLine() {
  switch (VehicleMemory.safeMode) {
    case SafeModeReason::None:
      return "Safe mode: off";
    case SafeModeReason::NoPool:
      return "Safe mode: on, the entity pool was not found";
    case SafeModeReason::FieldUnknown:
      return "Safe mode: on, a vehicle field is known neither from the code nor from the table";
    case SafeModeReason::Disagree:
      return "Safe mode: on, the code and the table disagree";
    case SafeModeReason::Implausible:
      return "Safe mode: on, the first values read are not the game's";
  }
  return "Safe mode: on";
}

std::string GameVersionLine() {
  const int32_t version = VehicleMemory.gameVersion;
  const char* build = BuildNameForVersion(version);
  std::string line = "Game version: " + std::to_string(version);
  if (build != nullptr) return line + " (" + build + ")";
  if (version > 0) return line + " (after 1.0.2189: the host's headers number these builds differently)";
  return line + " (unknown)";
}

std::string PathText(const std::string& path) {
  if (path.size() <= LongestPath) return path;
  return "..." + path.substr(path.size() - LongestPath);
}

}  // namespace

std::string LogFilePath() {
  const std::string settings = SettingsFilePath();
  return settings.substr(0, settings.size() - std::char_traits<char>::length(SettingsFileName)) + LogFileName;
}

void ResetLog() { Log = {}; }

void WriteLoadLog() {
  ResetLog();
  Log.path = LogFilePath();
  Log.isStarted = true;
  if (!LogFileCreate(Log.path.c_str())) {
    Log.isBroken = true;
    return;
  }
  ResolveVehicleFields();
  std::string text = Line(std::string("Tankora ") + TankoraVersionText);
  text += Line(GameVersionLine());
  text += Line(entityPoolAddress != nullptr ? "Entity pool: found at +" + Hex(VehicleMemory.poolInstructionAt)
                                            : std::string("Entity pool: not found"));
  for (size_t i = 0; i < VehicleFieldCount; ++i) text += Line(FieldLine(i));
  text += Line(SafeModeLine());
  const std::string settings = SettingsFilePath();
  text += Line("Settings file: " + PathText(settings));
  text += Line(FileReadable(settings.c_str()) ? "Settings file read: yes"
                                               : "Settings file read: no (missing or unreadable; defaults used)");
  int stations = 0;
  for (const GasStation& s : StationTable) stations += s.exists ? 1 : 0;
  text += Line("Stations loaded: " + std::to_string(stations));
  Append(std::move(text));
}

void LogLateFindings() {
  if (Log.isLateLogged || !VehicleMemory.checked) return;
  Log.isLateLogged = true;
  const std::string values = Number(VehicleMemory.firstFuelLevel) + " L, top gear " +
                             std::to_string(VehicleMemory.firstTopGear) + ", RPM " + Number(VehicleMemory.firstRpm) +
                             ", throttle " + Number(VehicleMemory.firstThrottle);
  std::string text = Line(std::string("First vehicle values: ") + (VehicleMemory.plausible ? "plausible" : "implausible") +
                          " (" + values + ")");
  if (!VehicleMemory.plausible) text += Line(SafeModeLine());
  Append(std::move(text));
}

void LogFailedSave(const std::string& what) {
  Log.failedSaves += 1;
  if (Log.failedSaves > MostFailedSaves + 1) return;
  if (Log.failedSaves == MostFailedSaves + 1) {
    Append(Line("Further failed saves are not logged"));
    return;
  }
  // The settings file's path is in the log's head.
  Append(Line("Failed save: " + what));
}
