// The fuel tick: consumption from the engine values, the empty tank, the shared
// fraction, leaving the vehicle, and a drive to empty.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/loop.h"
#include "fuel/fuel_state.h"
#include "fuel/fuel_tick.h"
#include "test_files.h"
#include "fuel_support.h"

namespace {

using namespace fuel_test;

constexpr const char* Fraction = "CC_fInfluenceDirectThreat";
constexpr const char* Empty = "You ran out of fuel.";

// Puts the tank of "car" (capacity 60) at the fraction, in the decorator and the
// game's level alike.
void SetTank(sim::Sim& s, float fraction) {
  s.vehicle("car").decorators[Fraction] = fraction;
  s.world().pool.SetFuelLevel(s.vehicle("car").handle, 60.0f * fraction);
}

// The consumption factor that burned the tank over the next ms of virtual time: the
// fall of the stored fraction between two fuel ticks, back through the fuel time.
float MeasureConsumption(sim::Sim& s, uint32_t ms) {
  const uint32_t t1 = Loop.lastFuelTick;
  const float f1 = FloatDecor(s, "car", Fraction);
  s.RunFor(ms);
  const uint32_t t2 = Loop.lastFuelTick;
  const float f2 = FloatDecor(s, "car", Fraction);
  return (f1 - f2) * E12Scale(Config.fuelTime) * 60000.0f / static_cast<float>(t2 - t1);
}

struct ConsumptionCase {
  const char* name;
  float engineA, engineB;
  float consumption;
  std::optional<std::string> subtitle;  // with the menu open
  bool lowFuel = false;
  bool engine = true;
  bool control = true;
};

TEST(Consumption, FollowsTheEngineValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ConsumptionCase cases[] = {
      {"full", 1.0f, 1.0f, 1.0f, "Consumption: 100%"},
      {"a quarter", 0.25f, 1.0f, 0.525f, "Consumption: 52%"},
      {"beyond 1", 4.0f, 4.0f, 3.85f, "Consumption: 385%"},
      {"zero product", 0.0f, 0.7f, 0.05f, "Consumption: 5%"},
      {"negative product", 0.5f, -0.5f, 0.05f, "Consumption: 5%"},
      {"not a number", nan, 1.0f, 0.05f, "Consumption: 5%"},
      // The subtitle shows the engine's figure, before the low-fuel saving.
      {"low fuel", 1.0f, 1.0f, 0.666f, "Consumption: 100%", true},
      {"engine off", 1.0f, 1.0f, 0.0f, std::nullopt, false, false},
      {"no player control", 1.0f, 1.0f, 0.0f, std::nullopt, false, true, false},
  };
  for (const ConsumptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    json steps = json::array();
    if (!c.engine) steps.push_back({{"engine", "car"}, {"on", false}});
    steps.push_back({{"wait", 100}});
    sim::Sim s(CarScenario({{"fuelLevel", 60.0}}, steps,
                           {{"ini", "[GENERAL]\r\nfuelTime=-3\r\n"}, {"player", {{"control", c.control}}}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    // Set after the first tick, whose values must be the game's own for the plug-in to
    // use the vehicle's memory at all.
    s.world().pool.SetEngineFactorA(s.vehicle("car").handle, c.engineA);
    s.world().pool.SetEngineFactorB(s.vehicle("car").handle, c.engineB);
    // A low tank sets the low-fuel latch at the next slow tick.
    SetTank(s, c.lowFuel ? 0.15f : 0.9f);
    Loop.menuOpen = true;
    s.RunFor(700);
    ASSERT_EQ(Fuel.lowFuelLatch, c.lowFuel);
    const float measured = MeasureConsumption(s, 1000);
    ASSERT_FALSE(s.Error()) << *s.Error();

    EXPECT_NEAR(measured, c.consumption, 0.005f * std::max(c.consumption, 1.0f));
    EXPECT_EQ(s.world().subtitle, c.subtitle);
    for (const json& end : s.Calls("EndSubtitle")) EXPECT_EQ(end["args"], json::array({100, true}));
  }
}

TEST(Consumption, NoSubtitleWhileTheMenuIsClosed) {
  sim::Sim s(CarScenario({{"fuelLevel", 60.0}}, {{{"wait", 1000}}}));
  ASSERT_TRUE(s.Run()) << *s.Error();
  EXPECT_TRUE(s.Calls("BeginSubtitle").empty());
  EXPECT_LT(FloatDecor(s, "car", Fraction), 0.5f) << "fuel burns all the same";
}

TEST(EmptyTank, FallsToExactlyZeroWithOneNotification) {
  for (float start : {0.0105f, 0.005f}) {
    SCOPED_TRACE(start);
    sim::Sim s(CarScenario({{"fuelLevel", 60.0}, {"engineA", 1.0}, {"engineB", 1.0}}, {{{"wait", 100}}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, start);
    s.RunFor(3000);
    ASSERT_FALSE(s.Error()) << *s.Error();

    EXPECT_EQ(FloatDecor(s, "car", Fraction), 0.0f);
    EXPECT_EQ(s.GameFuelLevel("car"), 0.0f);
    EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, Empty).size(), 1u);
    ASSERT_EQ(s.world().notifications.size(), 1u);
    EXPECT_EQ(s.world().notifications[0].text, Empty);
    // A tank falling below 0.01 goes to empty at once; one already below burns down.
    const std::vector<json> writes = CallsWith(s, "DecorSetFloat", 1, Fraction);
    for (const json& call : writes) {
      const float stored = call["args"][2].get<float>();
      if (start >= 0.01f) {
        EXPECT_TRUE(stored == 0.0f || stored >= 0.01f) << stored;
      }
    }
    if (start < 0.01f) {
      EXPECT_GT(writes.size(), 2u) << "burnt down over several ticks";
    }
    EXPECT_FALSE(s.world().EngineRunning(s.vehicle("car"))) << "the game stops an engine without fuel";

    // On foot the bar goes and the notification is taken off the screen, once: the
    // ticks after it ask the game for nothing.
    const size_t removalsBefore = s.Calls("RemoveNotification").size();
    ASSERT_TRUE(s.Apply({{"leave", true}}));
    s.RunFor(500);
    EXPECT_EQ(Fuel.fuelFraction, -1.0f);
    EXPECT_TRUE(s.world().notifications.empty());
    EXPECT_EQ(s.Calls("RemoveNotification").size(), removalsBefore + 1);
  }
}

TEST(SharedFraction, PublishedWhileSharingIsOnAndRemovedOtherwise) {
  for (int shared : {0, 1}) {
    SCOPED_TRACE(shared);
    const std::string ini = "[BAR]\r\nisDataShared=" + std::to_string(shared) + "\r\n";
    sim::Sim s(CarScenario({{"fuelLevel", 60.0}}, {{{"engine", "car"}, {"on", false}}, {{"wait", 1000}}},
                           {{"ini", ini}}));
    // Left by someone before.
    s.vehicle("car").decorators["CokeInPossession"] = 0.7f;
    ASSERT_TRUE(s.Run()) << *s.Error();
    const size_t ticks = Loop.fuelTickCount;
    if (shared == 1) {
      EXPECT_EQ(FloatDecor(s, "car", "CokeInPossession"), FloatDecor(s, "car", Fraction));
      EXPECT_EQ(CallsWith(s, "DecorSetFloat", 1, "CokeInPossession").size(), ticks);
    } else {
      EXPECT_FALSE(s.Decorator("car", "CokeInPossession"));
      EXPECT_EQ(CallsWith(s, "DecorRemove", 1, "CokeInPossession").size(), ticks);
    }
  }
}

TEST(UnknownBuild, TheModelRunsOnDecoratorsAtTheRestConsumption) {
  sim::Sim s(CarScenario({{"fuelLevel", 70.0}, {"engineA", 1.0}, {"engineB", 1.0}}, {{{"wait", 100}}},
                         {{"entityPool", false}, {"hostEntityLookup", false}, {"ini", "[GENERAL]\r\nfuelTime=-3\r\n"}}));
  ASSERT_TRUE(s.Run()) << *s.Error();
  EXPECT_EQ(FloatDecor(s, "car", "CC_fInfluenceShouting"), 64.25f);
  EXPECT_NEAR(MeasureConsumption(s, 2000), 0.05f, 0.0005f);
  EXPECT_EQ(s.GameFuelLevel("car"), 70.0f) << "nothing reaches the vehicle's memory";
}

// Without the entity pool (and the host's lookup) an empty tank keeps driving; the player hears of it once, at
// the first fuel tick, in a slot that the empty-tank note does not take over.
TEST(UnknownBuild, ThePlayerIsToldOnceAtTheFirstFuelTick) {
  for (bool isPoolFound : {true, false}) {
    SCOPED_TRACE(isPoolFound);
    sim::Sim s(CarScenario({{"fuelLevel", 60.0}, {"engineA", 1.0}, {"engineB", 1.0}}, {{{"wait", 100}}},
                           {{"entityPool", isPoolFound}, {"hostEntityLookup", false}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, 0.0101f);
    s.RunFor(3000);
    ASSERT_FALSE(s.Error()) << *s.Error();

    ASSERT_EQ(CallsWith(s, "AddTextComponentString", 0, Empty).size(), 1u) << "the tank ran dry";
    const std::vector<json> notices = CallsWith(s, "AddTextComponentString", 0, UnknownGameText);
    std::vector<std::string> visible;
    for (const sim::Notification& note : s.world().notifications) visible.push_back(note.text);
    if (isPoolFound) {
      EXPECT_TRUE(notices.empty());
      EXPECT_EQ(visible, std::vector<std::string>({Empty}));
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]["t"], s.Calls("PlayerPedId").front()["t"]) << "posted in the first fuel tick";
    EXPECT_EQ(visible, std::vector<std::string>({UnknownGameText, Empty}));
  }
}

TEST(DriveToEmpty, ScenarioRunsTheTankDry) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/drive_to_empty.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& snapshots = s.Snapshots();
  ASSERT_EQ(snapshots.size(), 4u);
  const auto car = [&](size_t i) { return snapshots[i]["vehicles"][0]; };
  EXPECT_TRUE(car(0)["engine"].get<bool>());
  EXPECT_GT(car(1)["fuelLevel"].get<float>(), 0.0f) << "two minutes are not enough for half a tank";
  EXPECT_EQ(car(2)["fuelLevel"].get<float>(), 0.0f);
  EXPECT_EQ(car(2)["decorators"][Fraction].get<float>(), 0.0f);
  EXPECT_FALSE(car(2)["engine"].get<bool>());
  EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, Empty).size(), 1u);
  EXPECT_TRUE(snapshots[3]["notifications"].empty());
}

}  // namespace

namespace {

// A decorator the game has not registered is looked at once, at load: without the
// tank's state no tank is set up and nothing reaches the car's fuel level, which stays
// the game's; the notice says so once. Without the shared copy the tank works and the
// copy is neither set nor removed.
TEST(Decorators, AMissingOneIsToldOnceAndNothingIsWritten) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/decorator_not_registered.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  EXPECT_EQ(s.Calls("DecorIsRegisteredAsType").size(), 4u);
  for (const json& shot : s.Snapshots()) EXPECT_EQ(shot["vehicles"][0]["fuelLevel"], 55.0f) << shot["snapshot"];
  for (const char* op : {"DecorSetInt", "DecorSetFloat", "DecorExistOn", "DecorRemove"})
    EXPECT_TRUE(s.Calls(op).empty()) << op;
  const std::string notice = "Tankora: the game has no decorator CC_iState; no fuel tanks.";
  EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, notice).size(), 1u);
  EXPECT_TRUE(s.Calls("DrawRect").empty()) << "no fuel bar";
  const std::string log = test_files::ReadBytes(s.PluginDir() / "Tankora.log");
  EXPECT_NE(log.find("Decorators: not registered: CC_iState (no fuel tanks)"), std::string::npos) << log;

  sim::Sim shared(CarScenario({{"fuelLevel", 60.0}}, {{{"wait", 1000}}},
                              {{"missingDecorators", {"CokeInPossession"}}, {"ini", "[BAR]\r\nisDataShared=1\r\n"}}));
  ASSERT_TRUE(shared.Run()) << *shared.Error();
  EXPECT_TRUE(CallsWith(shared, "DecorSetFloat", 1, "CokeInPossession").empty());
  EXPECT_FALSE(CallsWith(shared, "DecorSetFloat", 1, Fraction).empty()) << "the tank works";
  EXPECT_EQ(CallsWith(shared, "AddTextComponentString", 0,
                      "Tankora: the game has no decorator CokeInPossession; the fuel level is not shared.")
                .size(),
            1u);
}

}  // namespace
