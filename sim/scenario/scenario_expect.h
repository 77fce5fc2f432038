// What a scenario must show: its "expect" list, the timeline lines that must appear in
// that order and the texts that must not appear between them, checked after the run.
// Both hosts check it (tankora-sim exits with UnmetExpectationsStatus), and so do the
// tests, on every scenario file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct Expectation {
  std::string text;             // the line's text after its time stamp, or the text that must not appear
  std::optional<uint32_t> ms;   // the line's time stamp, when the entry gives one
  bool isAbsent = false;        // {"not": text}: no line of its stretch contains text
  bool isNever = false;         // {"never": text}: no line of the run contains text
};

// tankora-sim's exit status when a run did not show what its scenario expects.
constexpr int UnmetExpectationsStatus = 3;

// Reads a scenario's "expect" value; throws ScenarioError naming where and why.
std::vector<Expectation> ParseExpectations(const nlohmann::json& list, const std::string& where);

// One sentence per unmet expectation, naming it ("expect[2]: ...") and, where one is
// near, the line the run showed instead; none when the timeline shows them all.
std::vector<std::string> UnmetExpectations(const std::vector<Expectation>& expect, const std::string& timeline);

// The "expect" field, for --help.
const char* ExpectationsHelpText();

}  // namespace sim
