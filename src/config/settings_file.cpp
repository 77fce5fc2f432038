// The settings file: its place beside the plug-in, the four access operations, and
// loading and saving the settings record row by row from its tables.
#include "config/settings_file.h"

#include <bitset>
#include <string_view>

#include "config/settings.h"
#include "core/entry.h"
#include "core/log.h"
#include "core/session_record.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "stations/station_table.h"
#include "ui/hud.h"

namespace {

// The file's path (the plug-in's folder), found on first use, and what of memory the
// file lacks since a save failed. Forgotten by ResetSettingsFile.
struct SettingsFileState {
  std::string path;  // the folder + SettingsFileName
  bool isDirectoryKnown = false;
  bool isSettingsBehind = false;               // the last SaveSettings failed
  std::bitset<StationCount> stationsBehind;    // the last write of the entry failed
};
SettingsFileState SettingsFile = {};

int32_t InRangeOr(int32_t value, int32_t fallback, int32_t min, int32_t max) {
  return (value < min || value > max) ? fallback : value;
}

// Each section is read from the file in one go: the Windows calls read the whole file
// again for every key, a few hundred times at a load.
void LoadIntRows(const std::string& path, const char* section) {
  const ProfileSection read = ProfileReadSection(path.c_str(), section);
  for (const IntSettingRow& row : IntSettingRows) {
    if (std::string_view(row.section) != section) continue;
    Config.*row.field = InRangeOr(ProfileSectionInt(read, row.key, row.defaultValue), row.defaultValue, row.min, row.max);
  }
}

}  // namespace

int32_t settingsNoteHandle = 0;

void ResetSettingsFile() {
  SettingsFile = {};
  settingsNoteHandle = 0;
}

void NoteStationSaved(int32_t index, bool isSaved) {
  if (index >= 0 && index < StationCount) SettingsFile.stationsBehind[static_cast<size_t>(index)] = !isSaved;
  RecordSettingsSaved(isSaved);
}

bool IsFileBehind() { return SettingsFile.isSettingsBehind || SettingsFile.stationsBehind.any(); }

// The module's whole name, however long, so the folder is always the plug-in's own;
// both separators count, since the Linux host gives '/' paths.
const std::string& SettingsFilePath() {
  if (!SettingsFile.isDirectoryKnown) {
    const std::string module = ModuleFilePath(PluginModule);
    const size_t slash = module.find_last_of("\\/");
    SettingsFile.path = (slash == std::string::npos ? std::string() : module.substr(0, slash + 1)) + SettingsFileName;
    SettingsFile.isDirectoryKnown = !module.empty();
  }
  return SettingsFile.path;
}

int32_t ReadIniInt(const char* path, const char* section, const char* key, int32_t fallback, int32_t min, int32_t max) {
  return InRangeOr(ProfileReadInt(path, section, key, fallback), fallback, min, max);
}

bool WriteIniInt(const char* path, const char* section, const char* key, int32_t value, const char* suffix) {
  const std::string text = std::to_string(value) + suffix;
  return ProfileWriteString(path, section, key, text.c_str());
}

std::string ReadIniString(const char* path, const char* section, const char* key, const char* fallback) {
  return ProfileReadString(path, section, key, fallback);
}

bool WriteIniString(const char* path, const char* section, const char* key, const char* value) {
  return ProfileWriteString(path, section, key, value);
}

void LoadSettings() {
  const std::string& path = SettingsFilePath();
  LoadIntRows(path, SectionGeneral);
  const ProfileSection notes = ProfileReadSection(path.c_str(), SectionNotifications);
  for (const TextSettingRow& row : TextSettingRows) {
    Config.*row.field = ProfileSectionString(notes, row.key, row.defaultValue);
  }
  ComposeHelpTexts();
  LoadIntRows(path, SectionBar);
  UpdateBarGeometry();
}

// Every saved key is written, changed or not, so an out-of-range value in the file
// gives way to the value in memory.
bool SaveSettings() {
  const std::string& path = SettingsFilePath();
  bool isSaved = true;
  for (const IntSettingRow& row : IntSettingRows) {
    if (!row.saved) continue;
    if (!WriteIniInt(path.c_str(), row.section, row.key, Config.*row.field, ";")) isSaved = false;
  }
  SettingsFile.isSettingsBehind = !isSaved;
  RecordSettingsSaved(isSaved);
  if (!isSaved) {
    ReplaceNotification(settingsNoteHandle, SettingsNotSavedText);
    LogFailedSave("settings");
  }
  return isSaved;
}

void LoadAll() {
  LoadSettings();
  blipName = Config.noteBlip;
  LoadStations(SettingsFilePath());
}
