// The host's inputs as a player gives them: keyboard keys pressing the game controls
// they are bound to, controls by name, a tank's starting share, and the menu telling
// an input it did not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/sim.h"
#include "timeline_support.h"

namespace {

using nlohmann::json;

using timeline_test::ExpectInOrder;

const json& SnapshotNamed(const sim::Sim& s, const std::string& label) {
  for (const json& snapshot : s.Snapshots())
    if (snapshot["snapshot"] == label) return snapshot;
  ADD_FAILURE() << "no snapshot " << label;
  static const json none = json::object();
  return none;
}

const json& VehicleIn(const json& snapshot, const std::string& name) {
  for (const json& v : snapshot["vehicles"])
    if (v["name"] == name) return v;
  ADD_FAILURE() << "no vehicle " << name;
  static const json none = json::object();
  return none;
}

// The example scenario, played with key names and control names only.
TEST(HostInputs, TheKeyboardScenarioPlaysAsInTheGame) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/played_with_the_keyboard.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  ExpectInOrder(s.Timeline(), {"sultan: tank set up: 60.0 L, 15.0 %",
                               "> tap DOWN for 100 ms (presses INPUT_CELLPHONE_DOWN (173))",
                               "menu row \"Menu Key\"",
                               "> press control INPUT_CELLPHONE_DOWN (173)",
                               "menu row \"Blips on Map\"",
                               "> tap RETURN",
                               "menu page \"Realism\"",
                               "menu \"Refuel Input\": [AUTO] -> [ONCE]",
                               "> tap BACK",
                               "settings saved: refuelOnInput 0 -> 1",
                               "> tap ESCAPE",
                               "menu closed",
                               "help text: \"Press ~INPUT_VEH_HANDBRAKE~ to refuel.\"",
                               "> tap SPACE for 100 ms (presses INPUT_VEH_HANDBRAKE (76))",
                               "\"Refueling...\"",
                               "\"Refueled tank.\"",
                               "blista: tank set up: 40.0 L, 0.0 %",
                               "> key E down (presses INPUT_CONTEXT (51))",
                               "pour ends: blista 0.00 -> 2.03 L",
                               "> control INPUT_CONTEXT (51) held",
                               "pour ends: blista 2.03 -> 4.05 L"});
  EXPECT_EQ(s.Timeline().find("did not read"), std::string::npos) << s.Timeline();

  // The starting share is the tank's, and the game's own level follows it.
  const json& low = VehicleIn(SnapshotNamed(s, "low at the start"), "sultan");
  const float fraction = low["decorators"]["CC_fInfluenceDirectThreat"].get<float>();
  EXPECT_NEAR(fraction, 0.15f, 0.003f);
  EXPECT_FLOAT_EQ(low["fuelLevel"].get<float>(), 60.0f * fraction);
  const json& full = SnapshotNamed(s, "refuelled");
  EXPECT_EQ(VehicleIn(full, "sultan")["decorators"]["CC_fInfluenceDirectThreat"].get<float>(), 1.0f);
  EXPECT_LT(full["cash"][0].get<int32_t>(), 5000);
  EXPECT_NE(full["settings"].get<std::string>().find("refuelOnInput=1"), std::string::npos);
}

// A tap inside one of the menu's pauses changes nothing, and the timeline says so; a
// tap the menu reads is not flagged.
TEST(HostInputs, TheTimelineTellsATapTheMenuDidNotRead) {
  struct Case {
    const char* name;
    json steps;
    const char* unread;  // the line expected, or nullptr for none
    const char* selected;
  };
  const json open = {{"tap", "F11"}};
  const Case cases[] = {
      {"within the opening pause", {open, {{"tap", "NUMPAD2"}, {"ms", 50}}}, "> tap NUMPAD2: the menu did not read it",
       "menu row \"Mod\""},
      {"after the opening pause", {open, {{"wait", 300}}, {{"tap", "NUMPAD2"}, {"ms", 50}}}, nullptr,
       "menu row \"Menu Key\""},
      {"a control within a move's pause",
       {open, {{"wait", 300}}, {{"tap", "DOWN"}, {"ms", 50}}, {{"press", "INPUT_CELLPHONE_DOWN"}, {"ms", 50}}},
       "> press INPUT_CELLPHONE_DOWN (173): the menu did not read it", "menu row \"Menu Key\""},
      {"a key held down and up within a move's pause",
       {open, {{"wait", 300}}, {{"tap", "NUMPAD2"}, {"ms", 50}}, {{"key", "NUMPAD8"}, {"down", true}},
        {{"wait", 50}}, {{"key", "NUMPAD8"}, {"down", false}}},
       "> key NUMPAD8: the menu did not read it", "menu row \"Menu Key\""},
  };
  for (const Case& c : cases) {
    json steps = {{{"wait", 500}}};
    for (const json& step : c.steps) steps.push_back(step);
    steps.push_back({{"wait", 500}});
    sim::Sim s(json{{"steps", steps}});
    ASSERT_TRUE(s.Run()) << *s.Error();
    const std::string timeline = s.Timeline();
    if (c.unread)
      EXPECT_NE(timeline.find(c.unread), std::string::npos) << c.name << "\n" << timeline;
    else
      EXPECT_EQ(timeline.find("did not read"), std::string::npos) << c.name << "\n" << timeline;
    const size_t lastRow = timeline.rfind("menu row ");
    ASSERT_NE(lastRow, std::string::npos) << c.name;
    EXPECT_EQ(timeline.compare(lastRow, std::string(c.selected).size(), c.selected), 0) << c.name << "\n" << timeline;
  }

  // With the menu closed a numpad key is read by nobody, and nothing is told.
  sim::Sim closed(json{{"steps", {{{"wait", 500}}, {{"tap", "NUMPAD2"}}, {{"wait", 200}}}}});
  ASSERT_TRUE(closed.Run()) << *closed.Error();
  EXPECT_EQ(closed.Timeline().find("did not read"), std::string::npos) << closed.Timeline();
}

}  // namespace
