// The settings checker behind `tankora-sim settings [--ini FILE] [--save OUT]`: what
// the plug-in makes of a settings file, read through the plug-in's own code.
#pragma once

#include <iosfwd>
#include <string>

// Loads a fresh plug-in whose folder holds a copy of iniPath (none when empty: the
// defaults) and prints every setting with its key, the value in force and where it
// came from, the derived texts and bar geometry, and the file's keys and lines the
// plug-in does not read. With saveOut, also writes the file as SaveSettings leaves
// it. Returns 0, or 1 after printing an error (unreadable file, failed write).
int RunSettingsCheck(const std::string& iniPath, const std::string& saveOut, std::ostream& out);
