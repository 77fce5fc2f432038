// The session record reader on arbitrary bytes: a record or a clear, short refusal;
// a record read gives its replay's world, the scenario written from it, and a replay
// that ends, diverges or stops with a message. Any other exception, a crash or a hang
// is a finding.
#include <string>

#include "fuzz_checks.h"
#include "run/replay_scenario.h"
#include "run/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::SessionRecordFile record;
  try {
    record = sim::ParseSessionRecord(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const sim::RecordError& e) {
    const std::string message = e.what();
    fuzz::Require(!message.empty() && message.size() < 1024, "a refusal is short", message.substr(0, 200));
    return 0;
  }
  sim::Scenario world;
  try {
    world = sim::ReplayScenario(record, "fuzz.tkr");
    (void)sim::ScenarioFromRecord(record);
  } catch (const sim::RecordError&) {
    return 0;
  }
  try {
    sim::SimOptions options;
    options.replay = &record;
    options.keepTrace = false;
    sim::Sim replay(world, options);
    replay.Run();
    fuzz::Require(replay.ReplayEnded() || replay.Error().has_value(), "a replay ends or says why it stopped");
  } catch (const sim::ScenarioError&) {
  }
  return 0;
}
