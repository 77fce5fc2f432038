// The files a player dropped onto a batch file in Explorer, read from the command line
// of the cmd.exe that runs it. Explorer starts
//   cmd.exe /c ""C:\kit\check-settings.cmd" C:\mods\a&b.ini "C:\my mods\DrelinTankora.ini""
// quoting a path only when it holds a blank, so cmd itself would split "a&b.ini" at the
// "&" (and run "b.ini" as a command), split a name at ";", "," or "=" and drop a "^".
// The batch file hands its command line over untouched, and the names are taken from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The paths after the batch file's name (script: its file name, any case), each
// without its quotes; none when the line does not run that batch file.
std::optional<std::vector<std::string>> DroppedFiles(std::string_view commandLine, std::string_view script);

}  // namespace sim
