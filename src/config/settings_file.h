// The settings file "DrelinTankora.ini" beside the plug-in: access, load and save.
#pragma once

#include <cstdint>
#include <string>

// The directory is found once; the load-time set-up forgets it.
void ResetSettingsFile();
std::string SettingsFilePath();

int32_t ReadIniInt(const char* path, const char* section, const char* key, int32_t fallback, int32_t min, int32_t max);
void WriteIniInt(const char* path, const char* section, const char* key, int32_t value, const char* suffix);
std::string ReadIniString(const char* path, const char* section, const char* key, const char* fallback);
void WriteIniString(const char* path, const char* section, const char* key, const char* value);

void LoadSettings();
void SaveSettings();
// Settings, marker name, menu descriptions and the station list.
void LoadAll();
