// The commented default settings file that ships in the release, written from the
// settings tables so that it cannot drift from the plug-in.
#pragma once

#include <iosfwd>
#include <string>

// Every setting at its default, in the order and form of the plug-in's own save
// ("key=value;" for numbers), each below ';' comment lines that say what it does, its
// range and default; then the texts of [NOTIFICATIONS] and an empty [STATIONS]
// section with one commented example. CR LF line ends, lines under 100 columns.
std::string DefaultSettingsText();

// Writes DefaultSettingsText to path and says so on out. Returns 0, or 1 after an
// error on err ("tankora-sim: error: ...").
int WriteDefaultSettings(const std::string& path, std::ostream& out, std::ostream& err);
