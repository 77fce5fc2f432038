// Benchmark cases: a scenario to set the scene, the steps to measure, and budgets.
//
//   {"name": "driving, 100 stations",
//    "stations": {"count": 100, "from": [1000, 1000, 0], "spacing": 200},   // optional
//    "scene": {"timeline": "blip ", "needs": "the stations"},  // optional
//    "scenario": {...a tankora-sim scenario, its steps set the scene...},
//    "measure": [{"wait": 10000}],
//    "budgets": {"instructionsPerFrame": 1500, "callsPerFuelTick": 15, "screenQueriesPerFrame": 1}}
// An optional "budgetsWhy" text says what a budget rests on; the bench does not read it.
// Budget keys: instructionsPerFrame, instructionsPerFuelTick, instructionsPerSlowTick,
// callsPerFrame, callsPerFrameOutsideTicks, callsPerFuelTick, callsPerSlowTick, roadQueriesPerSlowTick (all game
// calls by their max), screenQueriesPerFrame and profileCallsAtLoad.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hooks.h"

namespace bench {

struct BenchCase {
  std::string id;    // the file's stem
  std::string name;
  nlohmann::json scenario;  // with the stations written into its settings file
  std::vector<nlohmann::json> measure;
  std::map<std::string, double> budgets;
  // Text the timeline shows once the scene is what the case measures, and the feature
  // it needs; a case that does not reach its scene measures something else.
  std::string sceneText;
  std::string needs;
};

// Throws std::runtime_error naming the file and the fault.
BenchCase LoadCase(const std::filesystem::path& file);

// The scenario whose first frame the bench times under Wine: the release's default
// settings file with that many stations, as a player's file holds them.
nlohmann::json FirstFrameScenario(int32_t stations);

// Mean and max of a series.
struct Series {
  size_t count = 0;
  double mean = 0.0;
  uint32_t max = 0;
};
Series Summarize(const std::vector<uint32_t>& values);

// What one run of a case's measured steps showed, apart from instructions.
struct CaseCounts {
  uint32_t frames = 0;
  bool sceneReached = true;
  Series callsPerFrame;
  Series callsPerFrameOutsideTicks;  // what the frame itself costs, the menu's drawing say
  Series callsPerFuelTick;
  Series callsPerSlowTick;
  Series roadQueriesPerSlowTick;
  Series screenQueriesPerFrame;
  Series allocationsPerFrame;  // the plug-in's heap allocations in each script frame
  uint32_t profileCallsAtLoad = 0;
  uint32_t allocationsAtLoad = 0;
};

// Runs the case once per kind of collection (each a fresh plug-in; the dumps are
// labelled "<id>:frames", "<id>:fuel", "<id>:slow") and counts the game calls of the
// first run. Throws when the scenario fails or the runs differ.
CaseCounts RunCase(const BenchCase& c);

const char* CollectLabel(Collect what);

nlohmann::json CountsJson(const BenchCase& c, const CaseCounts& counts);

}  // namespace bench
