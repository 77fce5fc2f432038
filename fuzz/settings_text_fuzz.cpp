// The settings checker's reading of a file's bytes (UTF-16, invalid UTF-8, anything),
// without the plug-in it loads for the rest of the check, so that it runs fast: every
// listed line is one line of the report, and the report shows every byte it prints.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "settings_check/settings_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ostringstream out;
  const size_t listed = PrintUnreadLines(std::string_view(reinterpret_cast<const char*>(data), size), out);
  const std::string report = out.str();
  size_t findingLines = 0;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    for (const char c : line) {
      fuzz::Require(static_cast<unsigned char>(c) >= 0x20, "the report has no invisible bytes", report);
    }
    if (line.starts_with("  line ")) ++findingLines;
  }
  fuzz::Require(findingLines == listed, "each finding is one line of the report", report);
  return 0;
}
