// run/: one run of a scenario. Loading the plug-in, the frame loop, the steps, the
// keyboard, the trace, the timeline and its reports, replaying a session record. It may
// use model/, scenario/, pictures/ and, of the plug-in (src/), the formats it writes:
// the settings file, Tankora.log's name, the session record, the tank's decorators.
//
// The headless host's programming interface, for the command line and for tests:
// build a scenario, load a fresh plug-in, run steps or frames, then look at what the
// game saw (trace, snapshots, world, timeline, settings file, error).
//
//   sim::Sim s(R"({"vehicles":[{"name":"car"}], "steps":[{"enter":"car"},{"wait":1000}]})");
//   s.Run();
//   EXPECT_FALSE(s.Error());
//   auto rects = s.Calls("DrawRect");
//
// The plug-in's records are process-wide, so one Sim runs at a time: making a new Sim
// unloads the previous one, whose results stay readable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pictures/fuel_chart.h"
#include "scenario/scenario.h"
#include "run/session_record_file.h"
#include "model/world.h"

using ModuleHandle = void*;

namespace sim {

// How a plug-in is brought in: its load-time set-up and its entry (DllMain's work).
// The default is the Tankora plug-in linked into this program; tests may bind a small
// plug-in of their own to drive the host directly.
struct PluginBinding {
  void (*setUp)() = nullptr;
  bool (*entry)(ModuleHandle module, uint32_t reason) = nullptr;
};
PluginBinding TankoraPlugin();

struct SimOptions {
  PluginBinding plugin = TankoraPlugin();
  std::ostream* timelineOut = nullptr;  // timeline lines as they happen
  std::string traceFile;                // also write the trace here (JSON lines)
  bool keepTrace = true;                // keep trace lines in memory for Trace()/Calls()
  bool keepPluginDir = false;           // keep a temporary plug-in folder after the run
  std::string picturesDir;  // screenshot, map and chart steps write here; none when empty
  // Replay this record instead of the scenario's steps (ReplayScenario builds the
  // scenario); it must outlive the Sim.
  const SessionRecordFile* replay = nullptr;
  // A line of progress, rewritten in place, once a second after the first few seconds
  // of a long run (standard error on a terminal).
  std::ostream* progressOut = nullptr;
};

class Host;

class Sim {
 public:
  // Parses (and validates) the scenario, prepares the world, writes the settings file
  // and loads a fresh plug-in. Throws ScenarioError for a bad scenario.
  explicit Sim(const Scenario& scenario, SimOptions options = {});
  explicit Sim(const nlohmann::json& scenario, SimOptions options = {});
  explicit Sim(const std::string& scenarioText, SimOptions options = {});
  explicit Sim(const char* scenarioText, SimOptions options = {});
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  // Runs every remaining step (a replay: the whole record); false when the run
  // stopped with an error, a replay's divergence among them.
  bool ReplayEnded() const;
  // Runs every remaining step; false when the run stopped with an error.
  bool Run();
  // Runs the next step; false when none is left or the run has stopped.
  bool Step();
  size_t StepsLeft() const;
  // Applies one more step (validated like a scenario step).
  bool Apply(const nlohmann::json& step);
  // Runs n frames, or frames until ms of virtual time have passed.
  void RunFrames(uint32_t frames);
  void RunFor(uint32_t ms);
  // A raw keyboard message to the plug-in's callback, now (between frames).
  void SendKeyMessage(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
                      int32_t wasDownBefore, int32_t isUpNow);
  // Drops the script context and detaches the plug-in; the destructor does it too.
  void Unload();

  // The error that stopped the run, naming the operation or cause.
  const std::optional<std::string>& Error() const;

  uint32_t Now() const;  // the virtual tick count
  uint32_t Frame() const;
  // Wall-clock milliseconds the plug-in's script took in its first frame: its load
  // (settings file, stations, markers) and its first frame's work.
  std::optional<double> FirstFrameMs() const;
  // The plug-in's script is inside a jerry-can pour, as the game sees it: from its ask
  // for the can's animations until the outro clip has played out, or the load is no
  // longer awaited. The pour holds the script through its own frame waits.
  bool ScriptHeldByPour() const;

  // Trace records (one per game operation, plus snapshot lines), parsed.
  std::vector<nlohmann::json> Trace() const;
  const std::vector<std::string>& TraceLines() const;
  // The records of one operation, by its name ("DrawRect").
  std::vector<nlohmann::json> Calls(const std::string& op) const;
  // Snapshot lines written by snapshot steps, and the state right now.
  const std::vector<nlohmann::json>& Snapshots() const;
  nlohmann::json Snapshot(const std::string& label = "now") const;
  std::string Timeline() const;
  // The run so far as the fuel chart records it, and its picture (a host without
  // pictures writes none; see PicturesAvailable).
  const FuelChart& Chart() const;
  // The picture steps run so far, and the pictures they wrote.
  size_t PictureSteps() const;
  size_t PicturesDrawn() const;
  // Whether a progress line was written (it then wants a line end).
  bool ProgressShown() const;
  void WriteChart(const std::string& name, const std::filesystem::path& file) const;

  World& world();
  const World& world() const;
  // Vehicle by scenario name; throws std::out_of_range when there is none.
  Vehicle& vehicle(const std::string& name);
  float GameFuelLevel(const std::string& name) const;
  std::optional<DecorValue> Decorator(const std::string& vehicleName, const std::string& decorator) const;
  // Spawns and removes vehicles, as the scenario steps do.
  Vehicle& SpawnVehicle(const VehicleSpec& wanted);
  void RemoveVehicle(const std::string& name);

  std::filesystem::path PluginDir() const;
  std::filesystem::path SettingsPath() const;
  // The settings file's bytes, or none when it does not exist.
  std::optional<std::string> SettingsBytes() const;

 private:
  std::unique_ptr<Host> host_;
};

}  // namespace sim
