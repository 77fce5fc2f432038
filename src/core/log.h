// Tankora.log, beside the plug-in: what a load found (the plug-in's version, the game
// build, the entity pool, where each vehicle field came from, safe mode, the settings
// file, the stations) and the failed saves, for a player to send with a report. New at
// each load; short ASCII lines ending in CR LF; a few dozen lines a load, never one a
// frame, and never more than LogLimitBytes. A log that cannot be written changes
// nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* LogFileName = "Tankora.log";
inline constexpr size_t LogLimitBytes = 64 * 1024;

// Forgets an earlier load's log; in the load-time set-up.
void ResetLog();
// Starts the log anew with what the load found; once the settings and stations are
// loaded, on the script. The log goes into the settings file's folder.
void WriteLoadLog(const std::string& settingsPath, int32_t stationsLoaded);
// Adds what was found after the start (the first vehicle values and safe mode they
// bring); after every fuel tick, writing only when there is something new.
void LogLateFindings();
// One line per failed save of the settings file (what: "settings", "station coords07").
void LogFailedSave(const std::string& what);
