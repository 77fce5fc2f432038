// The soak's invariants: each catches the fault it names, on a short session's world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/loop.h"
#include "run/sim.h"
#include "soak/soak.h"
#include "test_files.h"

namespace {

constexpr uint32_t FrameMs = 16;

sim::Sim CarAtAStation() {
  return sim::Sim(R"({
    "frameMs": 16,
    "ini": "[GENERAL]\r\nshowBlips=1;\r\n[STATIONS]\r\ncoords00=(  100|  200|    0)\r\n",
    "vehicles": [{"name": "car", "fuelLevel": 40}],
    "steps": [{"enter": "car"}, {"wait": 2000}]
  })");
}

TEST(SoakInvariants, HoldOnAQuietSessionAndNameEachBrokenOne) {
  struct Case {
    const char* name;
    void (*breakIt)(sim::Sim&);
    const char* invariant;
  };
  const Case cases[] = {
      {"an error", [](sim::Sim& s) { s.Apply({{"move", "player"}, {"pos", {1, 2, 3}}}); }, "no game-operation error"},
      {"a second station marker",
       [](sim::Sim& s) {
         sim::Blip extra;
         extra.handle = 999;
         extra.sprite = 361;
         s.world().blips[999] = extra;
       },
       "one marker per station: station marker 999 belongs to no station"},
      {"a notification left beside a newer one",
       [](sim::Sim& s) { s.world().notifications.push_back({4242, "Refueled tank.", s.Now()}); },
       "one notification per slot"},
      {"a NaN fraction",
       [](sim::Sim& s) { s.vehicle("car").decorators["CC_fInfluenceDirectThreat"] = std::nanf(""); },
       "fractions in [0, 1]: car CC_fInfluenceDirectThreat nan"},
      {"an overfull tank", [](sim::Sim& s) { s.vehicle("car").decorators["CokeInPossession"] = 1.25f; },
       "fractions in [0, 1]"},
      {"cash taken without fuel",
       [](sim::Sim& s) { s.world().stats[s.world().CashHash(0)] -= 5; },
       "money charged is the price of the fuel added: 0 dollars of fuel, 5 charged"},
      {"a fuel tick late", [](sim::Sim& s) { Loop.lastFuelTick = s.Now() - 500; }, "a fuel tick at least every 100 ms"},
      {"a fuel tick late on foot with the can in hand, not pouring",
       [](sim::Sim& s) {
         s.Apply({{"leave", true}});
         s.Apply({{"weapon", "jerrycan"}, {"ammo", 4500}});
         Loop.lastFuelTick = s.Now() - 500;
       },
       "a fuel tick at least every 100 ms"},
      {"a station the file lost",
       [](sim::Sim& s) { test_files::WriteBytes(s.SettingsPath(), "[GENERAL]\r\nshowBlips=1;\r\n"); },
       "the settings file loads back to memory: coords00: memory (  100|  200|    0), file free"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s = CarAtAStation();
    ASSERT_TRUE(s.Run()) << *s.Error();
    sim::SoakInvariants invariants(FrameMs);
    s.RunFrames(1);
    ASSERT_EQ(invariants.Check(s), std::nullopt);
    EXPECT_GE(invariants.Checks(), 6u);
    c.breakIt(s);
    const std::optional<std::string> broken = invariants.Check(s);
    ASSERT_TRUE(broken);
    EXPECT_NE(broken->find(c.invariant), std::string::npos) << *broken;
  }
}

TEST(SoakInvariants, ChangesMadeWhileWritesAreRefusedWaitForTheirSave) {
  sim::Sim s = CarAtAStation();
  ASSERT_TRUE(s.Run()) << *s.Error();
  sim::SoakInvariants invariants(FrameMs);
  s.RunFrames(1);
  invariants.SettingsWritable(s, false);
  // As if a station edit had not reached the file: it differs until saved again.
  test_files::WriteBytes(s.SettingsPath(), "[GENERAL]\r\nshowBlips=1;\r\n");
  invariants.SettingsWritable(s, true);
  EXPECT_EQ(invariants.Check(s), std::nullopt);
  test_files::WriteBytes(s.SettingsPath(), "[GENERAL]\r\nshowBlips=1;\r\n[STATIONS]\r\ncoords00=(  100|  200|    0)\r\n");
  EXPECT_EQ(invariants.Check(s), std::nullopt);
  test_files::WriteBytes(s.SettingsPath(), "[GENERAL]\r\nshowBlips=1;\r\n[STATIONS]\r\ncoords00=(  1|  2|    0)\r\n");
  ASSERT_TRUE(invariants.Check(s));
}

sim::Sim PlayerBesideACarWithTheCan() {
  return sim::Sim(R"({
    "frameMs": 33,
    "player": {"pos": [0, -2.5, 0], "heading": 0},
    "vehicles": [{"name": "car", "pos": [0, 0, 0], "fuelLevel": 20}],
    "steps": [{"weapon": "jerrycan", "ammo": 4500}]
  })");
}

// Frames for ms, the invariants checked after each; the first broken one. Counts the
// frames a pour held the script.
std::optional<std::string> PlayChecked(sim::Sim& s, sim::SoakInvariants& invariants, uint32_t ms, int& heldFrames) {
  for (uint32_t t = 0; t < ms; t += 33) {
    s.RunFrames(1);
    heldFrames += s.ScriptHeldByPour() ? 1 : 0;
    if (auto broken = invariants.Check(s)) return broken;
  }
  return std::nullopt;
}

// The pour goes on after its input is let go (the interval under way, then the outro)
// and holds the script meanwhile, also once the can is put away: no fuel tick is
// missing then, and they come back when the outro has played out. What a long session
// on seed 7016 did.
TEST(SoakInvariants, APourHoldsTheScriptUntilItsOutroEndsWithTheCanPutAway) {
  sim::Sim s = PlayerBesideACarWithTheCan();
  ASSERT_TRUE(s.Run()) << *s.Error();
  sim::SoakInvariants invariants(33);
  int held = 0;
  ASSERT_EQ(PlayChecked(s, invariants, 1000, held), std::nullopt);
  const float before = s.GameFuelLevel("car");
  ASSERT_TRUE(s.Apply({{"control", 51}, {"down", true}}));
  ASSERT_EQ(PlayChecked(s, invariants, 2000, held), std::nullopt);
  ASSERT_TRUE(s.Apply({{"control", 51}, {"down", false}}));
  ASSERT_EQ(PlayChecked(s, invariants, 1000, held), std::nullopt);
  ASSERT_TRUE(s.ScriptHeldByPour());
  ASSERT_TRUE(s.Apply({{"weapon", "none"}}));
  ASSERT_EQ(PlayChecked(s, invariants, 2000, held), std::nullopt);
  EXPECT_FALSE(s.ScriptHeldByPour());
  EXPECT_GT(held, 0) << "no frame was held by the pour";
  EXPECT_GT(s.GameFuelLevel("car"), before);
  EXPECT_LE(s.Now() - Loop.lastFuelTick, 100u);
}

// Animations that never load: the pour holds the script while it waits for them, then
// gives up (twice, the input being still held when the first try ends), and the fuel
// ticks come back.
TEST(SoakInvariants, APourHoldsTheScriptWhileItWaitsForItsAnimations) {
  sim::Sim s = PlayerBesideACarWithTheCan();
  ASSERT_TRUE(s.Run()) << *s.Error();
  ASSERT_TRUE(s.Apply({{"animLoads", false}}));
  sim::SoakInvariants invariants(33);
  int held = 0;
  ASSERT_EQ(PlayChecked(s, invariants, 1000, held), std::nullopt);
  ASSERT_TRUE(s.Apply({{"control", 51}, {"down", true}}));
  ASSERT_EQ(PlayChecked(s, invariants, 2500, held), std::nullopt);
  ASSERT_TRUE(s.Apply({{"control", 51}, {"down", false}}));
  ASSERT_EQ(PlayChecked(s, invariants, 3000, held), std::nullopt);
  EXPECT_GT(held * 33, 4000);
  EXPECT_FALSE(s.ScriptHeldByPour());
  EXPECT_LE(s.Now() - Loop.lastFuelTick, 100u);
}

// The menu's actions find their rows: in an hour of play the menu opens, and its Fuel
// stations page both creates and removes stations, with every invariant holding.
TEST(Soak, PlaysTheMenuPages) {
  sim::SoakOptions options;
  options.seed = 7;
  options.hours = 1.0;
  const sim::SoakResult result = sim::RunSoak(options);
  ASSERT_EQ(result.failure, std::nullopt);
  EXPECT_GT(result.menuOpenings, 0u);
  EXPECT_GT(result.stationsCreated, 0u);
  EXPECT_GT(result.stationsRemoved, 0u);
}

// The road nodes are loaded only around the player: in half an hour of low fuel the
// game answers most road distances and cannot measure some.
TEST(Soak, MeetsTheEdgeOfTheLoadedRoadNodes) {
  sim::SoakOptions options;
  options.seed = 1;
  options.hours = 0.5;
  const sim::SoakResult result = sim::RunSoak(options);
  ASSERT_EQ(result.failure, std::nullopt);
  EXPECT_GT(result.roadAnswersFailed, 0u);
  EXPECT_GT(result.roadAnswers, result.roadAnswersFailed * 10);
}

TEST(Soak, SummaryCountsInTheRightNumber) {
  sim::SoakResult one;
  one.frames = one.events = one.checks = one.menuOpenings = one.stationsCreated = one.stationsRemoved = 1;
  EXPECT_EQ(sim::SoakSummary(7016, one),
            "seed 7016: 1 frame, 1 event, 1 invariant checked; the menu opened 1 time, 1 station created and 1 "
            "removed through it; 0 road distances asked, 0 of them beyond the loaded road nodes");
  sim::SoakResult many;
  many.frames = 1049913;
  many.events = 2909;
  many.checks = 7349389;
  EXPECT_EQ(sim::SoakSummary(7016, many),
            "seed 7016: 1049913 frames, 2909 events, 7349389 invariants checked; the menu opened 0 times, 0 stations "
            "created and 0 removed through it; 0 road distances asked, 0 of them beyond the loaded road nodes");
}

}  // namespace
