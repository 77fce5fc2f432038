// The command line's system facts on Windows (and under Wine).
#include <io.h>

#include <cstdio>

#include "console.h"

namespace sim {

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// Under Wine a Linux path such as /home/me/a.json is read on the current drive; the
// whole Linux file system is drive Z:.
std::string MissingPathAdvice(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  return " (on Windows a path starting with / is on the current drive; under Wine, name a Linux path with the "
         "drive Z:, as Z:" + path + ", or relative to the current folder)";
}

}  // namespace sim
