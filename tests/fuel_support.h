// Shared pieces of the plug-in tests: scenarios with one car, reading the trace,
// and a probe plug-in that runs a test's own code on the host's script context.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/entry.h"
#include "game/vehicle_memory.h"
#include "platform/host.h"
#include "run/sim.h"

namespace fuel_test {

using nlohmann::json;

// One car with the given fields; the player gets in before the first frame, so the
// first fuel tick (at startTick) sets its tank up.
inline json CarScenario(json car, json steps = json::array(), json extra = json::object()) {
  car["name"] = "car";
  json scenario = {{"vehicles", json::array({car})}, {"steps", json::array({{{"enter", "car"}}})}};
  for (const json& step : steps) scenario["steps"].push_back(step);
  if (!extra.is_null()) scenario.update(extra);  // a case table's {} is null
  return scenario;
}

// The float decorator of a vehicle, or NaN when it is absent or not a float.
inline float FloatDecor(const sim::Sim& s, const std::string& vehicle, const std::string& name) {
  const auto value = s.Decorator(vehicle, name);
  if (!value || !std::holds_alternative<float>(*value)) return std::numeric_limits<float>::quiet_NaN();
  return std::get<float>(*value);
}

// Calls of an operation whose argument at index has the given value.
inline std::vector<json> CallsWith(const sim::Sim& s, const std::string& op, size_t index, const json& value) {
  std::vector<json> out;
  for (const json& call : s.Calls(op)) {
    if (call["args"].size() > index && call["args"][index] == value) out.push_back(call);
  }
  return out;
}

// The probe: the real plug-in's load-time set-up with a script of its own, which on
// each frame runs the work a test hands it, then yields. It lets a test call single
// plug-in operations where the game can answer them.
inline std::function<void()> ProbeWork;

inline void ProbeScript() {
  for (;;) {
    if (ProbeWork) {
      auto work = std::move(ProbeWork);
      ProbeWork = nullptr;
      work();
    }
    scriptWait(0);
  }
}

// Keeps the module handle as the plug-in's entry does, so the settings file is found
// beside it.
inline bool ProbeEntry(ModuleHandle module, uint32_t reason) {
  if (reason == ReasonProcessAttach) {
    PluginModule = module;
    // The plug-in scans at its script's start; the probe scans here, so that a test
    // sees what the scan found before the first frame.
    LocateEntityPool();
    scriptRegister(module, ProbeScript);
  }
  if (reason == ReasonProcessDetach) scriptUnregister(module);
  return true;
}

inline sim::SimOptions ProbeOptions() {
  ProbeWork = nullptr;
  sim::SimOptions options;
  options.plugin = {PluginSetUp, ProbeEntry};
  return options;
}

// Runs work on the script context during the next frame.
inline void OnScript(sim::Sim& s, std::function<void()> work) {
  ProbeWork = std::move(work);
  s.RunFrames(1);
  ASSERT_FALSE(ProbeWork) << "the probe script did not run";
  ASSERT_FALSE(s.Error()) << *s.Error();
}

}  // namespace fuel_test
