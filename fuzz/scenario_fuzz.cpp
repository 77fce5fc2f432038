// The scenario loader on arbitrary bytes: a valid scenario or a clear, short refusal;
// any other exception escapes and is a finding, as are crashes and hangs.
#include <string>

#include "fuzz_checks.h"
#include "scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const sim::Scenario s = sim::ParseScenarioText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    fuzz::Require(s.frameMs >= 1 && s.frameMs <= 1000, "a loaded scenario has a usable frame length");
  } catch (const sim::ScenarioError& e) {
    const std::string message = e.what();
    fuzz::Require(message.rfind("fuzz.json", 0) == 0, "a refusal names the file", message);
    fuzz::Require(message.size() < 1024, "a refusal is short", message.substr(0, 200));
  }
  return 0;
}
