// The settings file "DrelinTankora.ini" beside the plug-in: access, load and save.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* SettingsFileName = "DrelinTankora.ini";

// Posted, in a notification slot of its own, when a save did not reach the file.
inline constexpr const char* SettingsNotSavedText = "Settings could not be saved to DrelinTankora.ini.";
static_assert(std::string_view(SettingsNotSavedText).size() < 99);

// The failed-save message's notification slot, which the saves of the settings and of
// the station entries share; 0 when empty.
extern int32_t settingsNoteHandle;

// The directory is found once; the load-time set-up forgets it, and empties the slot.
void ResetSettingsFile();
// The plug-in's own folder (up to and including its last '\' or '/') + SettingsFileName,
// kept until ResetSettingsFile: the same text at every call of a load.
const std::string& SettingsFilePath();

// A value outside min..max gives the fallback.
int32_t ReadIniInt(const char* path, const char* section, const char* key, int32_t fallback, int32_t min, int32_t max);
// "%d" of the value followed by the suffix. False when the file could not be written.
bool WriteIniInt(const char* path, const char* section, const char* key, int32_t value, const char* suffix);
// At most 63 bytes.
std::string ReadIniString(const char* path, const char* section, const char* key, const char* fallback);
// False when the file could not be written.
bool WriteIniString(const char* path, const char* section, const char* key, const char* value);

void LoadSettings();
// Writes the 19 saved settings. When any write fails the player is told once and the
// values stay in memory; returns whether every write reached the file.
bool SaveSettings();
// Settings, marker name and the station list.
void LoadAll();
// Records whether the write of a station's entry reached the file.
void NoteStationSaved(int32_t index, bool isSaved);
// The file lacks what memory holds: this session's last SaveSettings, or the last write
// of some station's entry, failed.
bool IsFileBehind();
