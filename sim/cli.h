// The command line of tankora-sim: run a scenario (or the built-in one), print the
// timeline, write the trace; `settings` checks a settings file.
#pragma once

namespace sim {

// Returns the process exit status: 0 on success, 1 for an error inside the run (or a
// failed settings check), 2 for a bad scenario or command line.
int RunCli(int argc, char** argv);

}  // namespace sim
