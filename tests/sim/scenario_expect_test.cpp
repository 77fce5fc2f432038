// What scenarios must show: every scenario file runs and its "expect" list holds, and
// the list's matching (order, time stamps, absences) and its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/scenario.h"
#include "scenario/scenario_expect.h"
#include "run/sim.h"

namespace {

namespace fs = std::filesystem;

// Runs every scenario file as a test of its own and tests the matcher for expected timeline lines
// apart from any run. The file names found here become the parameters of the scenario test, which
// loads a file, runs the simulation and compares its timeline with the file's own list. The
// matcher tests skip the simulation: Parse turns a JSON list into expectations, and these are
// matched against the five fixed lines of Timeline.
std::vector<std::string> ScenarioFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(TANKORA_SCENARIO_DIR))
    if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no set order; sorting keeps the order of the tests
  // the same on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

class ScenarioFile : public testing::TestWithParam<std::string> {};

TEST_P(ScenarioFile, ShowsWhatItExpects) {
  // The parameter is a bare file name, so the folder has to be joined to it again.
  const sim::Scenario scenario = sim::LoadScenarioFile((fs::path(TANKORA_SCENARIO_DIR) / GetParam()).string());
  // With an empty list nothing could be unmet, and the test would pass without checking anything.
  ASSERT_FALSE(scenario.expect.empty()) << GetParam() << " states nothing it must show";
  EXPECT_TRUE(std::any_of(scenario.expect.begin(), scenario.expect.end(),
                          [](const sim::Expectation& e) { return !e.isAbsent && !e.isNever; }))
      << "only absences: a run that shows nothing would pass";
  sim::Sim s(scenario);
  // The error is dereferenced only when Run() returns false, since the streamed text is evaluated
  // only on failure.
  ASSERT_TRUE(s.Run()) << *s.Error();
  std::string unmet;
  // All unmet lines are gathered first, so one failure lists them together above the timeline.
  for (const std::string& line : sim::UnmetExpectations(scenario.expect, s.Timeline())) unmet += "\n  " + line;
  EXPECT_TRUE(unmet.empty()) << GetParam() << ":" << unmet << "\ntimeline:\n" << s.Timeline();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioFile, testing::ValuesIn(ScenarioFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // GoogleTest allows letters, digits and underscores in these names, so
                           // the dot of ".json" has to go. A scenario's file stem must keep to
                           // those characters too.
                           return fs::path(info.param).stem().string();
                         });

std::vector<sim::Expectation> Parse(const char* json) {
  // The second argument is the place that error messages start with; for a bad entry the parser
  // adds its index, as in "s.json: expect[0]: ".
  return sim::ParseExpectations(nlohmann::json::parse(json), "s.json: expect");
}

// The two cash lines differ only in stamp and amounts, with the help text between them. The cases
// on order, nearest line and absence depend on this arrangement.
constexpr const char* Timeline =
    "[    0.000] car: tank set up: 40.0 L, 50.0 %\n"
    "[    1.008] fuel car: 19.93 L (49.8 %)\n"
    "[   11.500] cash of character 1: 300 -> 299 (-1)\n"
    "[   12.000] help text: \"Press ~INPUT_VEH_HANDBRAKE~ to refuel.\"\n"
    "[   12.500] cash of character 1: 299 -> 297 (-2)\n";

struct MatchCase {
  const char* name;
  const char* expect;
  // Empty when the whole list holds.
  std::vector<std::string> unmet;  // each message, whole
};

TEST(ScenarioExpectations, LinesInOrderWithOrWithoutTheStampAndAbsencesBetweenThem) {
  // Each line is looked for after the one matched before it. A stamp counts only when it is
  // written, and its padding does not matter: "[12.500]" finds "[   12.500]". A "not" entry covers
  // the gap between its neighbouring lines, or runs to the start or end of the timeline where it
  // has none; "never" covers the whole timeline.
  const MatchCase cases[] = {
      {"lines in order, the stamp optional",
       R"x(["car: tank set up: 40.0 L, 50.0 %", "[   11.500] cash of character 1: 300 -> 299 (-1)",
           "[12.500] cash of character 1: 299 -> 297 (-2)"])x",
       {}},
      {"a wrong stamp",
       R"x(["[   11.000] cash of character 1: 300 -> 299 (-1)"])x",
       {"expect[0]: no line \"[   11.000] cash of character 1: 300 -> 299 (-1)\" in the timeline (nearest: "
        "\"[   11.500] cash of character 1: 300 -> 299 (-1)\")"}},
      {"the nearest line after the one before",
       R"x(["fuel car: 19.93 L (49.8 %)", "cash of character 1: 300 -> 298 (-2)"])x",
       {"expect[1]: no line \"cash of character 1: 300 -> 298 (-2)\" after \"[    1.008] fuel car: 19.93 L (49.8 %)\" "
        "(nearest: \"[   11.500] cash of character 1: 300 -> 299 (-1)\")"}},
      {"out of order",
       R"x(["cash of character 1: 299 -> 297 (-2)", "cash of character 1: 300 -> 299 (-1)"])x",
       {"expect[1]: no line \"cash of character 1: 300 -> 299 (-1)\" after \"[   12.500] cash of character 1: 299 -> "
        "297 (-2)\" (it came earlier: \"[   11.500] cash of character 1: 300 -> 299 (-1)\")"}},
      {"nothing near", R"x(["menu opened"])x", {"expect[0]: no line \"menu opened\" in the timeline"}},
      {"only a part of a line is no line", R"x(["fuel car: 19.93 L"])x",
       {"expect[0]: no line \"fuel car: 19.93 L\" in the timeline (nearest: \"[    1.008] fuel car: 19.93 L (49.8 %)\")"}},
      {"an absence between two lines holds",
       R"x(["fuel car: 19.93 L (49.8 %)", {"not": "help text"}, "cash of character 1: 300 -> 299 (-1)"])x",
       {}},
      {"an absence between two lines broken",
       R"x(["cash of character 1: 300 -> 299 (-1)", {"not": "help text"}, "cash of character 1: 299 -> 297 (-2)"])x",
       {"expect[1]: no line with \"help text\" was to appear after \"[   11.500] cash of character 1: 300 -> 299 (-1)\" "
        "and before \"[   12.500] cash of character 1: 299 -> 297 (-2)\", yet the run showed \"[   12.000] help text: "
        "\"Press ~INPUT_VEH_HANDBRAKE~ to refuel.\"\""}},
      {"an absence at the end runs to the end", R"x(["fuel car: 19.93 L (49.8 %)", {"not": "cash"}])x",
       {"expect[1]: no line with \"cash\" was to appear after \"[    1.008] fuel car: 19.93 L (49.8 %)\", yet the run "
        "showed \"[   11.500] cash of character 1: 300 -> 299 (-1)\""}},
      {"the longest stamp a run has", R"x(["[4294967.295] cash of character 1: 300 -> 299 (-1)"])x",
       {"expect[0]: no line \"[4294967.295] cash of character 1: 300 -> 299 (-1)\" in the timeline (nearest: "
        "\"[   11.500] cash of character 1: 300 -> 299 (-1)\")"}},
      {"an absence at the start runs from the start", R"x([{"not": "fuel"}, "fuel car: 19.93 L (49.8 %)"])x", {}},
      {"never, anywhere", R"x(["cash of character 1: 299 -> 297 (-2)", {"never": "tank set up"}, {"never": "menu"}])x",
       {"expect[1]: no line with \"tank set up\" was to appear, yet the run showed \"[    0.000] car: tank set up: 40.0 "
        "L, 50.0 %\""}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole vectors are compared, so a surplus message fails a case just as a missing one
    // does.
    EXPECT_EQ(sim::UnmetExpectations(Parse(c.expect), Timeline), c.unmet);
  }
}

TEST(ScenarioExpectations, BadEntriesAreRefusedNamingTheEntry) {
  // The highest stamp is 4294967.295 s, or 4294967295 ms, the largest unsigned 32-bit number. The
  // last case, 4294968.000, lies 705 ms above it.
  const std::pair<const char*, const char*> cases[] = {
      {R"("fuel")", "s.json: expect: \"expect\" is a list of timeline lines"},
      {R"(["a", 3])", "s.json: expect[1]: each entry is a timeline line"},
      {R"([{"not": "a", "b": 1}])", "s.json: expect[0]: each entry is a timeline line"},
      {R"([{"nowhere": "a"}])", "s.json: expect[0]: each entry is a timeline line"},
      {R"([{"not": ""}])", "s.json: expect[0]: \"not\" needs a text"},
      {R"(["[11.5] cash"])", "s.json: expect[0]: \"[11.5] cash\" starts with \"[\" but no time stamp"},
      {R"(["[   11.500] "])", "s.json: expect[0]: an expected line needs a text"},
      // Past the 32-bit milliseconds of a run.
      {R"(["[4294968.000] x"])", "s.json: expect[0]: \"[4294968.000] x\" starts with \"[\" but no time stamp"},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    try {
      Parse(json);
      // Reached when Parse throws nothing. The failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const sim::ScenarioError& e) {
      // Only the start of the message is fixed; what follows it may change without breaking the
      // test.
      EXPECT_TRUE(std::string(e.what()).starts_with(message)) << e.what();
    }
  }
  // Through the scenario: the field is known and checked there.
  EXPECT_THROW(sim::ParseScenarioText(R"({"expect": [1]})", "s.json"), sim::ScenarioError);
  EXPECT_EQ(sim::ParseScenarioText(R"({"expect": ["a", {"not": "b"}]})", "s.json").expect.size(), 2u);
}

}  // namespace
