// From a session record: the scenario a replay runs in, and a scenario that plays the
// same session in the model game.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "run/session_record_file.h"
#include "scenario/scenario.h"

namespace sim {

// Throws RecordError when the model cannot hold what the record names.
Scenario ReplayScenario(const SessionRecordFile& record, const std::string& source);

// The scenario that plays the recorded session in the model: the settings file, the
// build, the player's path, the vehicles, their engines, the keys and controls.
nlohmann::ordered_json ScenarioFromRecord(const SessionRecordFile& record);
void WriteScenarioFromRecord(const SessionRecordFile& record, const std::string& path);

}  // namespace sim
