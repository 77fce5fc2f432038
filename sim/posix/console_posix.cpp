// The command line's system facts on POSIX systems.
#include <unistd.h>

#include "console.h"

namespace sim {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string MissingPathAdvice(const std::string&) { return {}; }

}  // namespace sim
