// settings_check/: the settings checker, the commented default settings file, the files
// dropped onto the kit's batch file and the checker's temporary folder. It may use the
// plug-in's settings, stations, log and version code (src/), run/ (to load the plug-in),
// model/ and console.h.
//
// The settings checker behind `tankora-sim settings [--ini FILE] [--save OUT]`: what
// the plug-in makes of a settings file, read through the plug-in's own code.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

struct SettingsCheckOptions {
  std::string iniPath;  // empty: no file, the built-in values
  std::string saveOut;  // also write the file as SaveSettings leaves it here
  bool strict = false;  // fail when anything in the file is not read as written
};

// Loads a fresh plug-in whose folder holds a copy of the file and prints to out every
// setting with its key, the value in force and where it came from, the derived texts
// and bar geometry, and the file's keys and lines the plug-in does not read as
// written. Errors go to err, each starting "tankora-sim: ". Returns 0; 1 when the save
// fails, or with strict when anything is not read as written; 2 when the file cannot
// be used (missing, a folder, unreadable).
int RunSettingsCheck(const SettingsCheckOptions& options, std::ostream& out, std::ostream& err);

// The part of the check that reads the file's bytes alone, without a plug-in: prints
// the keys and sections the plug-in does not know and the lines it does not read as
// written. Returns how many lines it listed.
size_t PrintUnreadLines(std::string_view bytes, std::ostream& out);

// Never a value in a real file: tells a missing key from any value when reading.
inline constexpr const char* MissingValueMark = "\x7F<missing>\x7F";
