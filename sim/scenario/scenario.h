// scenario/: the scenario file, read and checked, and what a scenario must show
// (scenario_expect.h). It may use model/ (the world's records, the controls and
// reference names), console.h and the plug-in's text helpers
// (src/platform/profile_text.h, for the settings file's encodings).
//
// Scenario files: the world to build, the settings file to write and the steps to
// run. Parsing validates everything before a run starts.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/entity_pool.h"
#include "model/world.h"
#include "scenario/scenario_expect.h"

namespace sim {

// A scenario the host refuses, with where and why: "file: step 3: ...".
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VehicleSpec {
  std::string name;
  int32_t vehicleClass = 0;
  float pos[3] = {0, 0, 0};
  float heading = 0.0f;
  float fuelLevel = 65.0f;  // litres, the game's own level
  uint8_t tankFlag = 6;  // the top gear; 1 with a fuel level of 0: an electric vehicle
  float engineA = 0.25f;
  float engineB = 1.0f;
  bool engine = false;
  // The share the tank starts at when Tankora sets it up (instead of its own
  // 50 to 99.5 %); none: Tankora's own.
  std::optional<float> tankFraction;
  std::string kind;  // "" (what its class says), "police" or "trailer"
  // 32-bit values put into the vehicle's object at spawn: (offset, bits).
  std::vector<std::pair<size_t, uint32_t>> memory;
};

struct Scenario {
  std::string source = "<scenario>";  // file name or label used in messages
  std::string description;
  int32_t gameVersion = 85;  // 1.0.3095.0, a recent build
  uint32_t frameMs = 16;
  uint32_t startTick = 100000;
  int32_t screenWidth = 1920;
  int32_t screenHeight = 1080;
  float aspect = 16.0f / 9.0f;
  std::string pluginDir;           // empty: a fresh temporary folder
  std::string pluginFile = "Tankora.asi";  // the plug-in's file name in that folder
  std::optional<std::string> ini;  // the settings file's bytes, written before load
  bool iniReadOnly = false;        // the settings file without write bits (Windows: read-only)
  float playerPos[3] = {0, 0, 0};
  float playerHeading = 0.0f;
  uint32_t playerModel = 0x0D7114C9u;
  int32_t cash[3] = {5000, 5000, 5000};
  bool playerControl = true;
  std::vector<VehicleSpec> vehicles;
  float roadFactor = 1.25f;
  // How far from the player the game has its road nodes loaded, metres in the plane;
  // 0: everywhere.
  float roadNodesRadius = DefaultRoadNodesRadius;
  // Metres between the roads of a square grid (along x and y); 0: every point on a road.
  float roadGrid = 0.0f;
  GameCode gameCode;  // what the game's image holds
  bool hostEntityLookup = true;  // the host exports getScriptHandleBaseAddress
  // Decorators the game's start-up scripts did not register (another build, a script mod).
  std::set<std::string> missingDecorators;
  std::vector<nlohmann::json> steps;  // validated, one verb each
  std::vector<Expectation> expect;     // what the run must show
};

// Throws ScenarioError naming source, the step number (from 1) or field, and the fault.
Scenario ParseScenario(const nlohmann::json& doc, const std::string& source);
Scenario ParseScenarioText(const std::string& text, const std::string& source);
Scenario LoadScenarioFile(const std::string& path);
// Checks one step against the verbs; known vehicle names are updated by spawn/remove.
void ValidateStep(const nlohmann::json& step, std::set<std::string>& vehicleNames, const std::string& where);

// The verbs of a step. The scenario's table of verbs (scenario.cpp: each verb's fields
// and check) and the run's table of steps (run/host_steps.cpp: each verb's handler)
// have one row per verb, in this order.
enum class StepVerbId {
  Wait, Enter, Leave, Engine, Speed, Move, Key, Tap, Control, Press, GameFuel, EngineLoad, Weapon, AnimLoads,
  StatReadable, PlayerControl, Model, Aspect, Snapshot, Screenshot, Map, Chart, Spawn, Remove, Count
};

// The verb of a validated step.
std::string StepVerb(const nlohmann::json& step);
StepVerbId StepVerbIdOf(const nlohmann::json& step);
// The virtual-key code of a validated "key" or "tap" value.
uint32_t StepKeyCode(const nlohmann::json& key);
// The control number of a validated "control" or "press" value.
int32_t StepControl(const nlohmann::json& control);

// The built-in scenario: a short drive until the tank runs dry.
const char* DefaultScenarioText();
// The verbs and fields, for --help.
const char* ScenarioHelpText();

// Virtual-key code of a name such as "F11", "NUMPAD5", "A" or a number; -1 if unknown.
int32_t KeyCodeByName(const std::string& name);
std::string KeyName(uint32_t code);

}  // namespace sim
