// The timeline with the real plug-in: a modder tells from it alone when a tank was set
// up, drained, hidden or left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/sim.h"
#include "timeline_support.h"

namespace {

using nlohmann::json;

using timeline_test::ExpectInOrder;

TEST(SimTimeline, TellsWhenATankWasSetUpHiddenOrLeftAlone) {
  sim::Sim s(json{{"ini", "[GENERAL]\r\nfuelTime=-3\r\n"},
                  {"vehicles",
                   {{{"name", "car"}, {"class", 4}, {"fuelLevel", 30.0}, {"engineA", 1.0}, {"engineB", 1.0}},
                    {{"name", "heli"}, {"class", 15}, {"pos", {10, 0, 0}}}}},
                  {"steps",
                   {{{"enter", "car"}},
                    {{"wait", 1500}},
                    {{"tap", "F11"}, {"ms", 300}},
                    {{"wait", 500}},
                    {{"tap", "F11"}, {"ms", 300}},
                    {{"wait", 500}},
                    {{"playerControl", false}},
                    {{"wait", 100}},
                    {{"playerControl", true}},
                    {{"leave", true}},
                    {{"wait", 100}},
                    {{"leave", true}},
                    {{"engine", "car"}, {"on", false}},
                    {{"enter", "heli"}},
                    {{"wait", 500}}}}});
  ASSERT_TRUE(s.Run()) << *s.Error();
  ExpectInOrder(s.Timeline(), {"car: tank set up: 30.0 L, 50.0 %",
                               "fuel bar shown",
                               "fuel car: ",
                               "> tap F11 for 300 ms",
                               "fuel bar hidden",
                               "> tap F11 for 300 ms",
                               "fuel bar shown",
                               "> player control off",
                               "> player control on",
                               "> leave car",
                               "fuel bar hidden",
                               "> leave: the player is on foot; nothing happens",
                               "> engine car off (it already was)",
                               "heli: no tank: class 15 (Helicopters)"});
}

// Without the entity pool or the host's lookup the plug-in cannot write the game's level: the tank drains
// while the game's level stays, and the fuel line shows both.
TEST(SimTimeline, FuelLinesFollowTheTankAndShowAGameLevelThatDoesNot) {
  sim::Sim s(json{{"ini", "[GENERAL]\r\nfuelTime=-3\r\n"},
                  {"entityPool", false},
                  {"hostEntityLookup", false},
                  {"vehicles", {{{"name", "car"}, {"fuelLevel", 30.0}, {"engineA", 1.0}, {"engineB", 1.0}}}},
                  {"steps", {{{"enter", "car"}}, {{"wait", 3100}}}}});
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string timeline = s.Timeline();
  EXPECT_NE(timeline.find("%), the game's level 30.00 L\n"), std::string::npos) << timeline;
  size_t fuelLines = 0;
  for (size_t at = timeline.find("] fuel car: "); at != std::string::npos; at = timeline.find("] fuel car: ", at + 1))
    ++fuelLines;
  EXPECT_GE(fuelLines, 3u) << timeline;
}

// Consumption follows the engine values the game changes during a run.
TEST(SimTimeline, EngineLoadChangesTheConsumption) {
  sim::Sim s(json{{"ini", "[GENERAL]\r\nfuelTime=-3\r\n"},
                  {"vehicles", {{{"name", "car"}, {"fuelLevel", 30.0}, {"engineA", 1.0}, {"engineB", 1.0}}}},
                  {"steps", {{{"enter", "car"}}, {{"wait", 500}}}}});
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto fraction = [&] { return std::get<float>(*s.Decorator("car", "CC_fInfluenceDirectThreat")); };
  const float start = fraction();
  s.RunFor(2000);
  const float loaded = start - fraction();
  ASSERT_TRUE(s.Apply({{"engineLoad", "car"}, {"a", 0.0}}));
  const float before = fraction();
  s.RunFor(2000);
  const float resting = before - fraction();
  EXPECT_GT(loaded, 0.0f);
  EXPECT_LT(resting, loaded / 2);
  EXPECT_NE(s.Timeline().find("> engine values of car: A 0.00, B 1.00"), std::string::npos) << s.Timeline();
}

// A vehicle whose tank ran dry stands: its speed is 0 and it stays where it stopped,
// whatever its driver holds, and the timeline says it stopped.
TEST(SimTimeline, ADryVehicleStopsAndStands) {
  sim::Sim s(json{{"ini", "[GENERAL]\r\nfuelTime=-3\r\n"},
                  {"vehicles", {{{"name", "kart"}, {"fuelLevel", 0}, {"tankFlag", 1}, {"engineA", 1}, {"engineB", 1}}}},
                  {"steps",
                   {{{"enter", "kart"}},
                    {{"speed", "kart"}, {"value", 5}},
                    {{"wait", 21000}},
                    {{"snapshot", "dry"}},
                    {{"speed", "kart"}, {"value", 8}},
                    {{"wait", 2000}},
                    {{"snapshot", "still dry"}}}}});
  ASSERT_TRUE(s.Run()) << *s.Error();
  const json& dry = s.Snapshots().at(0);
  const json& later = s.Snapshots().at(1);
  EXPECT_EQ(dry["vehicles"][0]["speed"], 0.0);
  EXPECT_EQ(later["vehicles"][0]["speed"], 0.0);
  EXPECT_EQ(later["vehicles"][0]["pos"], dry["vehicles"][0]["pos"]);
  const std::string timeline = s.Timeline();
  ExpectInOrder(timeline, {"kart moves at 5.0 m/s", "kart: engine stopped", "kart stops", "> the driver of kart holds 8.0"});
  EXPECT_EQ(timeline.find("kart moves", timeline.find("kart stops")), std::string::npos) << timeline;
}

// The game counts a car as used while the player gets in and out: the tank is set up
// and the bar shown before the engine starts, and the bar goes once the player is out.
TEST(SimTimeline, GettingInAndOutCountsAsUsingTheCar) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/enter_and_leave_slowly.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string timeline = s.Timeline();
  ExpectInOrder(timeline, {"] > enter sultan (getting in for 1500 ms)\n[    0.512] sultan: tank set up",
                           "[    0.512] fuel bar shown", "[    2.016] sultan: engine running",
                           "[    4.016] > leave sultan (getting out for 1200 ms)", "sultan stops",
                           "fuel bar hidden"});
  // Out at 5.216 s, 1200 ms after the leave began.
  const size_t hidden = timeline.find("] fuel bar hidden");
  ASSERT_GE(hidden, 9u);
  EXPECT_GE(std::stod(timeline.substr(hidden - 9, 9)), 5.216) << timeline;
  EXPECT_EQ(s.Snapshots().back()["player"]["vehicle"], nullptr);
}

// A notification's fading out names its text, so the line reads without the one that
// posted it.
TEST(SimTimeline, NamesTheTextOfANotificationThatFadesOut) {
  sim::Sim s(json{{"ini", "[GENERAL]\r\nlowFuelNote=1\r\n"},
                  {"vehicles", {{{"name", "car"}, {"fuelLevel", 50.0}, {"tankFraction", 0.1}}}},
                  {"steps", {{{"enter", "car"}}, {{"wait", 9500}}}}});
  ASSERT_TRUE(s.Run()) << *s.Error();
  ExpectInOrder(s.Timeline(), {"car: tank set up: 50.0 L, 10.0 %", "notification 1: \"Your fuel level is low!\"",
                               "notification 1 \"Your fuel level is low!\" fades out"});
}

// Steps that change nothing say so, as the other silent steps do: entering the car
// the player sits in, a speed for a car nobody drives, a value key on a row without a
// value, and a scenario that runs no frame at all.
TEST(SimTimeline, StepsThatChangeNothingAreTold) {
  sim::Sim s(json{{"vehicles", {{{"name", "car"}}, {{"name", "van"}, {"pos", {50, 0, 0}}}}},
                  {"steps",
                   {{{"wait", 200}},
                    {{"enter", "car"}},
                    {{"enter", "car"}},
                    {{"speed", "van"}, {"value", 5}},
                    {{"speed", "car"}, {"value", 5}},
                    {{"leave", true}},
                    {{"tap", "F11"}},
                    {{"wait", 300}},
                    {{"tap", "NUMPAD8"}},
                    {{"wait", 300}},
                    {{"tap", "NUMPAD6"}},
                    {{"wait", 300}}}}});
  ASSERT_TRUE(s.Run()) << *s.Error();
  ExpectInOrder(s.Timeline(), {"> enter car\n", "> enter car: the player already sits in it; nothing happens",
                               "> speed van 5.0 m/s: nobody drives it and its engine does not run; nothing happens",
                               "> the driver of car holds 5.0 m/s", "menu row \"Fuel Stations\"",
                               "> tap NUMPAD6: the row \"Fuel Stations\" has no value to change; nothing happens"});

  sim::Sim idle(json{{"steps", {{{"snapshot", "at once"}}}}});
  ASSERT_TRUE(idle.Run()) << *idle.Error();
  EXPECT_NE(idle.Timeline().find("the scenario ran no frame (it has no \"wait\" or other step that takes time)"),
            std::string::npos) << idle.Timeline();
}

// Every post of a notification is told, also one that takes the place of the same
// text still on screen (each failed save posts its notice again); the refuelling
// progress note is posted once, not every fuel tick.
TEST(SimTimeline, EveryNotificationPostIsToldWithWhatItReplaces) {
  json steps = {{{"wait", 200}}, {{"tap", "F11"}}, {{"wait", 300}}, {{"tap", "NUMPAD8"}}, {{"wait", 300}}};
  for (int i = 0; i < 3; ++i) {
    steps.push_back({{"tap", "NUMPAD5"}});
    steps.push_back({{"wait", 300}});
    steps.push_back({{"tap", "NUMPAD0"}});
    steps.push_back({{"wait", 1000}});
  }
  sim::Sim s(json{{"ini", "[GENERAL]\r\n"}, {"iniReadOnly", true}, {"steps", steps}});
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string notice = "\"Settings could not be saved to DrelinTankora.ini.\"";
  ExpectInOrder(s.Timeline(), {"notification 1: " + notice + "\n",
                               "notification 2: " + notice + " (replaces notification 1, the same text, still on screen)",
                               "notification 3: " + notice + " (replaces notification 2, the same text, still on screen)"});

  sim::Sim refuel(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/refuel_hold_and_pay.json"));
  ASSERT_TRUE(refuel.Run()) << *refuel.Error();
  const std::string timeline = refuel.Timeline();
  size_t posts = 0;
  for (size_t at = 0; (at = timeline.find(": \"Refueling...\"", at)) != std::string::npos; ++at) ++posts;
  EXPECT_GE(posts, 1u);
  EXPECT_LE(posts, 3u) << timeline;
}

}  // namespace
