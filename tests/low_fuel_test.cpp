// The slow tick's low-fuel watch: the latch at 20 %, the sound and its repeats, the
// note once per episode, the highlighted station and its release in each marker mode,
// the special tank stopped when empty, and the playing character.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/loop.h"
#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "config/settings_file.h"
#include "core/loop.h"
#include "refuel/station_refuel.h"
#include "stations/station_table.h"

namespace {

using namespace fuel_test;

constexpr const char* Fraction = "CC_fInfluenceDirectThreat";
constexpr const char* Low = "Your fuel level is low!";
constexpr uint32_t SlowTickMs = 700;  // at least one slow tick (every 12th 50 ms tick)

// A 60-litre car with the settings and stations given, the player at the wheel (the
// engine on unless engineOff), in 50 ms frames: a slow tick every 600 ms.
json Car(const std::string& general, const std::string& stations = "coords00=(0|1000|0)\r\n", bool engineOff = false,
         json extra = json::object()) {
  json steps = json::array();
  if (engineOff) steps.push_back({{"engine", "car"}, {"on", false}});
  steps.push_back({{"wait", 100}});
  json settings = {{"ini", "[GENERAL]\r\n" + general + "[STATIONS]\r\n" + stations}, {"frameMs", 50}};
  settings.update(extra);
  return CarScenario({{"fuelLevel", 60.0}}, steps, settings);
}

void SetTank(sim::Sim& s, float fraction, float capacity = 60.0f) {
  s.vehicle("car").decorators[Fraction] = fraction;
  s.world().pool.SetFuelLevel(s.vehicle("car").handle, capacity * fraction);
}

size_t Sounds(const sim::Sim& s) { return s.world().sounds.size(); }
size_t InFeed(const sim::Sim& s, const std::string& text) {
  size_t n = 0;
  for (const auto& note : s.world().notifications) n += note.text == text;
  return n;
}

const sim::Blip* BlipAt(const sim::Sim& s, float x, float y) {
  for (const auto& [handle, blip] : s.world().blips)
    if (blip.pos.x == x && blip.pos.y == y) return &blip;
  return nullptr;
}

// Exactly 0.2 is low, the next float above is not; with the engine off the latch and
// the highlight come without sound or note.
TEST(LowFuel, TheLatchAtExactlyTwentyPercent) {
  const float justAbove = std::nextafter(0.2f, 1.0f);
  ASSERT_EQ(std::bit_cast<uint32_t>(0.2f), 0x3E4CCCCDu);
  for (const float fraction : {0.2f, justAbove}) {
    SCOPED_TRACE(fraction);
    sim::Sim s(Car("lowFuelNote=1\r\nshowBlips=0\r\n", "coords00=(0|1000|0)\r\n", true));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, fraction);
    s.RunFor(SlowTickMs);
    const bool low = fraction == 0.2f;
    EXPECT_EQ(Fuel.lowFuelLatch, low);
    EXPECT_EQ(routeStation, low ? 0 : -1);
    const sim::Blip* blip = BlipAt(s, 0, 1000);
    ASSERT_EQ(blip != nullptr, low);
    if (low) {
      EXPECT_TRUE(blip->flashes);
      EXPECT_TRUE(blip->route);
      EXPECT_EQ(blip->routeColour, 4);
    }
    EXPECT_EQ(Sounds(s), 0u);
    EXPECT_EQ(InFeed(s, Low), 0u);
  }
}

struct SoundCase {
  int32_t interval;
  size_t plays;  // in 40 s of low fuel
};

// On entry the sound plays at once and at the next slow tick; then it repeats at the
// first slow tick after the interval, or never with interval 0. The note comes once.
TEST(LowFuel, SoundRepeatsOnTheSlowTickGrid) {
  for (const SoundCase c : {SoundCase{0, 2}, SoundCase{3, 3}, SoundCase{1, 5}}) {
    SCOPED_TRACE(c.interval);
    sim::Sim s(Car("lowFuelNote=1\r\nfuelTime=24\r\nlowFuelAudioInterval=" + std::to_string(c.interval) + "\r\n"));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, 0.15f);
    s.RunFor(40000);
    const auto plays = s.Calls("PlaySoundFrontend");
    ASSERT_EQ(plays.size(), c.plays);
    EXPECT_EQ(plays[0]["args"], json::array({-1, "Virus_Eradicated", "LESTER1A_SOUNDS", false}));
    EXPECT_LE(plays[1]["t"].get<uint32_t>() - plays[0]["t"].get<uint32_t>(), 700u);
    for (size_t i = 2; i < plays.size(); ++i) {
      const uint32_t gap = plays[i]["t"].get<uint32_t>() - plays[i - 1]["t"].get<uint32_t>();
      EXPECT_GT(gap, static_cast<uint32_t>(c.interval) * 10000u);
      EXPECT_LT(gap, static_cast<uint32_t>(c.interval) * 10000u + 700u);
    }
    EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, Low).size(), 1u);
  }
}

// Near the tick count's wrap a repeat time of now + interval wrapped: the sound then
// played at every slow tick, or never again.
TEST(LowFuel, SoundRepeatsAcrossTheTickCountsWrap) {
  for (const uint32_t beforeWrap : {5000u, 15000u}) {
    SCOPED_TRACE(beforeWrap);
    sim::Sim s(Car("fuelTime=24\r\nlowFuelAudioInterval=1\r\n", "", false,
                   {{"startTick", 4294967296u - beforeWrap}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, 0.15f);
    s.RunFor(28000);
    const auto plays = s.Calls("PlaySoundFrontend");
    ASSERT_EQ(plays.size(), 4u);
    for (size_t i = 2; i < plays.size(); ++i) {
      const uint32_t gap = plays[i]["t"].get<uint32_t>() - plays[i - 1]["t"].get<uint32_t>();
      EXPECT_GT(gap, 10000u);
      EXPECT_LT(gap, 10700u);
    }
  }
}

struct ReleaseCase {
  int32_t mode;
  bool markerStays;
};

// Fuel back above 20 %: OFF removes the highlighted marker, ON keeps it without
// flashing, AUTO removes it and makes it again in the same slow tick (still in a car).
TEST(LowFuel, ReleaseInEachMarkerMode) {
  for (const ReleaseCase c : {ReleaseCase{0, false}, ReleaseCase{1, true}, ReleaseCase{2, true}}) {
    SCOPED_TRACE(c.mode);
    sim::Sim s(Car("showRoute=0\r\nshowBlips=" + std::to_string(c.mode) + "\r\n"));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, 0.1f);
    s.RunFor(SlowTickMs);
    const sim::Blip* blip = BlipAt(s, 0, 1000);
    ASSERT_TRUE(blip);
    EXPECT_TRUE(blip->flashes);
    EXPECT_FALSE(blip->route);  // showRoute 0
    const size_t removed = s.Calls("RemoveBlip").size();
    SetTank(s, 0.5f);
    s.RunFor(SlowTickMs);
    blip = BlipAt(s, 0, 1000);
    ASSERT_EQ(blip != nullptr, c.markerStays);
    if (blip) {
      EXPECT_FALSE(blip->flashes);
    }
    EXPECT_EQ(s.Calls("RemoveBlip").size(), removed + (c.mode == 1 ? 0u : 1u));
    EXPECT_EQ(routeStation, -1);
    EXPECT_FALSE(Fuel.lowFuelLatch);
  }
}

TEST(LowFuel, AutoMarkersOnlyInAVehicleWithATank) {
  sim::Sim s(Car("showBlips=2\r\n", "coords00=(0|1000|0)\r\ncoords01=(0|2000|0)\r\n"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  s.RunFor(SlowTickMs);
  EXPECT_EQ(s.world().blips.size(), 2u);
  ASSERT_TRUE(s.Apply({{"leave", true}}));
  s.RunFor(SlowTickMs);
  EXPECT_TRUE(s.world().blips.empty());
}

// While low, a nearer station takes the highlight; none within 5000 m leaves none,
// though the sound and note still come.
TEST(LowFuel, TheHighlightFollowsTheNearestStation) {
  sim::Sim s(Car("lowFuelNote=1\r\nshowBlips=0\r\n", "coords00=(0|3000|0)\r\ncoords01=(0|-8000|0)\r\n",
                 true));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.1f);
  s.RunFor(SlowTickMs);
  EXPECT_EQ(routeStation, 0);  // 3750 m by road
  ASSERT_TRUE(s.Apply({{"move", "car"}, {"pos", {0, -5000, 0}}}));
  s.RunFor(SlowTickMs);
  EXPECT_EQ(routeStation, 1);
  EXPECT_FALSE(BlipAt(s, 0, 3000));  // OFF: the old marker goes
  ASSERT_TRUE(BlipAt(s, 0, -8000));
  EXPECT_TRUE(BlipAt(s, 0, -8000)->flashes);
  ASSERT_TRUE(s.Apply({{"move", "car"}, {"pos", {0, 20000, 0}}}));
  s.RunFor(SlowTickMs);
  EXPECT_EQ(routeStation, -1);
  EXPECT_TRUE(s.world().blips.empty());
  EXPECT_TRUE(Fuel.lowFuelLatch);

  // Far from every station from the start: the sound and the note all the same.
  sim::Sim far(Car("lowFuelNote=1\r\n", "coords00=(0|9000|0)\r\n"));
  ASSERT_TRUE(far.Run()) << *far.Error();
  SetTank(far, 0.1f);
  far.RunFor(SlowTickMs);
  EXPECT_EQ(routeStation, -1);
  EXPECT_EQ(Sounds(far), 1u);
  EXPECT_EQ(InFeed(far, Low), 1u);
}

// The game answers 100000.0 when it cannot measure a road distance (the road nodes are
// not loaded). The highlighted station keeps its flashing marker and route while its
// answer flips between that and its distance, in every marker mode; the failure is no
// distance for a station not yet highlighted, and keeps none 5000 m or more away in a
// straight line.
TEST(LowFuel, AFailedRoadDistanceKeepsTheHighlight) {
  // The road nodes loaded only within 1000 m of the player: the station's road is not.
  const auto failing = [](sim::Sim& s) { s.world().roadNodesRadius = 1000.0f; };
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    sim::Sim s(Car("showBlips=" + std::to_string(mode) + "\r\n", "coords00=(0|3000|0)\r\n", true));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, 0.1f);
    s.RunFor(SlowTickMs);
    ASSERT_EQ(routeStation, 0);
    const size_t added = s.Calls("AddBlipForCoord").size();
    const size_t flashes = s.Calls("SetBlipFlashes").size();
    for (int i = 0; i < 6; ++i) {
      if (i % 2 == 0) {
        failing(s);
      } else {
        s.world().roadNodesRadius = 0.0f;  // loaded everywhere
        s.world().roadFactor = 1.25f;
      }
      s.RunFor(SlowTickMs);
      EXPECT_EQ(routeStation, 0);
    }
    EXPECT_EQ(s.Calls("AddBlipForCoord").size(), added);
    EXPECT_EQ(s.Calls("SetBlipFlashes").size(), flashes);
    ASSERT_TRUE(BlipAt(s, 0, 3000));
    EXPECT_TRUE(BlipAt(s, 0, 3000)->flashes);
    EXPECT_TRUE(BlipAt(s, 0, 3000)->route);

    // 5000 m away in a straight line: released, failure or not.
    ASSERT_TRUE(s.Apply({{"move", "car"}, {"pos", {0, -2000, 0}}}));
    failing(s);
    s.RunFor(SlowTickMs);
    EXPECT_EQ(routeStation, -1);
  }

  sim::Sim s(Car("", "coords00=(0|3000|0)\r\n", true));
  ASSERT_TRUE(s.Run()) << *s.Error();
  failing(s);
  SetTank(s, 0.1f);
  s.RunFor(SlowTickMs);
  EXPECT_EQ(routeStation, -1);
  EXPECT_TRUE(Fuel.lowFuelLatch);
}

// The plug-in's frame loop in the probe, so a test can call a station command between
// two frames on the script context.
void LoopFor(sim::Sim& s, uint32_t ms) {
  const uint32_t start = s.Now();
  while (s.Now() - start < ms) OnScript(s, [] { FrameStep(); });
}

// The highlighted station removed: the next slow tick moves on without touching the
// old marker's handle.
TEST(LowFuel, RemovingTheHighlightedStation) {
  json scenario = Car("showBlips=0\r\n", "coords00=(0|10|0)\r\ncoords01=(0|1000|0)\r\n", true);
  sim::Sim s(scenario, ProbeOptions());
  ASSERT_TRUE(s.Run()) << *s.Error();
  OnScript(s, [] {
    LoadAll();
    SetActive(true);
  });
  LoopFor(s, 100);
  SetTank(s, 0.1f);
  LoopFor(s, SlowTickMs);
  ASSERT_EQ(routeStation, 0);
  OnScript(s, [] { RemoveNearestStation(); });
  const size_t flashes = s.Calls("SetBlipFlashes").size();
  LoopFor(s, SlowTickMs);
  EXPECT_EQ(routeStation, 1);
  // One call since: the new highlight's, on its own marker.
  const auto calls = s.Calls("SetBlipFlashes");
  ASSERT_EQ(calls.size(), flashes + 1);
  EXPECT_EQ(calls.back()["args"], json::array({StationTable[1].blip, true}));
  ASSERT_TRUE(BlipAt(s, 0, 1000));
  EXPECT_TRUE(BlipAt(s, 0, 1000)->flashes);
}

struct SpecialCase {
  const char* name;
  float fuelLevel;
  int32_t tankFlag;
  bool undriveable;
};

// A special tank at exactly 0.0 is stopped at the next slow tick and driveable again at
// the pump; a standard one never, and the pump leaves its driveability alone.
TEST(LowFuel, AnEmptySpecialTankIsStopped) {
  const SpecialCase cases[] = {{"special", 0.0f, 1, true}, {"standard", 0.0f, 0, false}};
  for (const SpecialCase& c : cases) {
    SCOPED_TRACE(c.name);
    json car = {{"fuelLevel", c.fuelLevel}, {"tankFlag", c.tankFlag}, {"pos", {0, -500, 0}}};
    sim::Sim s(CarScenario(car, {{{"wait", 100}}}, {{"ini", "[STATIONS]\r\ncoords00=(0|0|0)\r\n"}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    s.vehicle("car").decorators[Fraction] = 0.0f;
    s.RunFor(SlowTickMs);
    EXPECT_EQ(s.vehicle("car").undriveable, c.undriveable);
    EXPECT_EQ(CallsWith(s, "SetVehicleUndriveable", 1, true).empty(), !c.undriveable);
    ASSERT_TRUE(s.Apply({{"move", "car"}, {"pos", {0, 0, 0}}}));
    s.RunFor(200);
    EXPECT_FALSE(s.vehicle("car").undriveable);
    EXPECT_EQ(CallsWith(s, "SetVehicleUndriveable", 1, false).empty(), !c.undriveable);
  }
}

// A refuelling step in the fuel tick just before a slow tick counts: the tank it filled
// is not stopped again.
TEST(LowFuel, ASpecialTankFilledJustBeforeTheSlowTickStaysDriveable) {
  json car = {{"fuelLevel", 0.0}, {"tankFlag", 1}, {"pos", {0, -500, 0}}};
  sim::Sim s(CarScenario(car, {{{"wait", 100}}},
                         {{"ini", "[GENERAL]\r\nrealisticRefuel=0\r\n[STATIONS]\r\ncoords00=(0|0|0)\r\n"},
                          {"frameMs", 50}}));
  ASSERT_TRUE(s.Run()) << *s.Error();
  s.vehicle("car").decorators[Fraction] = 0.0f;
  s.RunFor(SlowTickMs);
  ASSERT_TRUE(s.vehicle("car").undriveable);
  // Arrive at the pump in the frame of the 11th fuel tick after a slow tick: the 12th,
  // with its slow tick, reads the empty tank and fills it.
  while ((Loop.fuelTickCount + 1) % 12 != 0) s.RunFrames(1);
  ASSERT_TRUE(s.Apply({{"move", "car"}, {"pos", {0, 0, 0}}}));
  s.RunFrames(1);
  ASSERT_EQ(Loop.fuelTickCount % 12, 0u);
  EXPECT_EQ(FloatDecor(s, "car", Fraction), 1.0f);
  EXPECT_FALSE(s.vehicle("car").undriveable);
}

TEST(LowFuel, TheCharacterFollowsThePlayersModel) {
  const struct {
    const char* model;
    int32_t index;
  } cases[] = {{"0x0D7114C9", 0}, {"0x9B22DBAF", 1}, {"0x9B810FA2", 2}, {"0x12345678", 2}};
  sim::Sim s(Car(""));
  ASSERT_TRUE(s.Run()) << *s.Error();
  for (const auto& c : cases) {  // an unknown model keeps the last one
    SCOPED_TRACE(c.model);
    ASSERT_TRUE(s.Apply({{"model", c.model}}));
    s.RunFor(SlowTickMs);
    EXPECT_EQ(Refuel.characterIndex, c.index);
  }
}

// The game measures no road to a point beyond the road nodes loaded around the player
// (100000): the station is highlighted once it can be measured, and stays highlighted
// while its answer flips at the edge.
TEST(LowFuelStory, TheHighlightHoldsAtTheEdgeOfTheLoadedRoadNodes) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/low_fuel_station_at_the_road_nodes_edge.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& snaps = s.Snapshots();
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_TRUE(snaps[0]["blips"].empty()) << "no answer, no highlight";
  for (const json* snap : {&snaps[1], &snaps[2]}) {
    ASSERT_EQ((*snap)["blips"].size(), 1u) << (*snap)["snapshot"];
    EXPECT_EQ((*snap)["blips"][0]["handle"], snaps[1]["blips"][0]["handle"]);
    EXPECT_TRUE((*snap)["blips"][0]["flashes"].get<bool>());
    EXPECT_TRUE((*snap)["blips"][0]["route"].get<bool>());
  }
  const auto answers = s.Calls("TravelDistanceBetweenPoints");
  EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const json& c) { return c["ret"] == 100000.0; }));
  EXPECT_EQ(answers.back()["ret"], 100000.0) << "beyond the edge again at the end";
  const std::string timeline = s.Timeline();
  for (const char* line : {"stops flashing", "GPS route off", "removed from"})
    EXPECT_EQ(timeline.find(line), std::string::npos) << line << "\n" << timeline;
}

// A failed road answer for the highlighted station keeps its last road as a candidate;
// the other stations are still asked, and one 100 m away takes the highlight.
TEST(LowFuelStory, AFailedAnswerForTheHighlightStillAsksTheOthers) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/low_fuel_highlight_passes_to_a_nearer_station.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& snaps = s.Snapshots();
  ASSERT_EQ(snaps.size(), 2u);
  const auto flashing = [&](size_t i) {
    std::vector<float> ys;
    for (const json& b : snaps[i]["blips"])
      if (b["flashes"].get<bool>() && b["route"].get<bool>()) ys.push_back(b["pos"][1].get<float>());
    return ys;
  };
  EXPECT_EQ(flashing(0), std::vector<float>{1500.0f});
  EXPECT_EQ(flashing(1), std::vector<float>{-2600.0f});
  const auto answers = s.Calls("TravelDistanceBetweenPoints");
  EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const json& c) { return c["ret"] == 100000.0; }));
}

// Off the road the road can be shorter than the straight line: 4997 m by road against
// 5260 m in a straight line is within 5000 m.
TEST(LowFuelStory, AStationNearerByRoadThanInAStraightLine) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/low_fuel_station_off_the_road.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const json& snap = s.Snapshots().at(0);
  ASSERT_EQ(snap["blips"].size(), 1u);
  EXPECT_TRUE(snap["blips"][0]["flashes"].get<bool>());
  EXPECT_TRUE(snap["blips"][0]["route"].get<bool>());
  const auto answers = s.Calls("TravelDistanceBetweenPoints");
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.front()["ret"], 4997.0);
}

}  // namespace
