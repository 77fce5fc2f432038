// What the command line needs of the system it runs on: whether standard error is a
// terminal (for progress), and advice on a path that names no file.
#pragma once

#include <optional>
#include <string>

namespace sim {

// True when standard error goes to a terminal (a console window), not a file or pipe.
bool StandardErrorIsTerminal();

// Said after "FILE does not exist": how to name the file on this system, or nothing.
std::string MissingPathAdvice(const std::string& path);

// Why path cannot be read as a file, in a player's words ("does not exist", "is a
// folder, not a file", "cannot be read: Permission denied"); none when it can.
std::optional<std::string> UnreadableFileReason(const std::string& path);

}  // namespace sim
