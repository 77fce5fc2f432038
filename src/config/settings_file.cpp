// The settings file (filled in with the settings file work).
#include "config/settings_file.h"

void ResetSettingsFile() {}
std::string SettingsFilePath() { return {}; }
int32_t ReadIniInt(const char*, const char*, const char*, int32_t fallback, int32_t, int32_t) { return fallback; }
void WriteIniInt(const char*, const char*, const char*, int32_t, const char*) {}
std::string ReadIniString(const char*, const char*, const char*, const char* fallback) { return fallback; }
void WriteIniString(const char*, const char*, const char*, const char*) {}
void LoadSettings() {}
void SaveSettings() {}
void LoadAll() {}
