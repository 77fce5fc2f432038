// The tank on each vehicle: set-up by class and game level, the starting fraction,
// and the fraction read back with the repair rule.
#include <gtest/gtest.h>

#include <string>

#include "fuel/fuel_state.h"
#include "fuel_support.h"

namespace {

using namespace fuel_test;

const json EngineOff = {{"engine", "car"}, {"on", false}};

TEST(TankSetUp, ClassesWithoutFuelSystemGetStateNoneOnce) {
  const struct {
    int32_t vehicleClass;
    bool hasTank;
  } cases[] = {{12, true}, {13, false}, {14, false}, {15, false}, {16, false},
               {17, true}, {20, true},  {21, false}, {22, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vehicleClass);
    sim::Sim s(CarScenario({{"class", c.vehicleClass}, {"fuelLevel", 70.0}}, {EngineOff, {{"wait", 1000}}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    EXPECT_EQ(s.Decorator("car", "CC_iState"), sim::DecorValue(c.hasTank ? 1 : 0));
    EXPECT_EQ(s.Decorator("car", "CC_fInfluenceShouting").has_value(), c.hasTank);
    EXPECT_EQ(s.Decorator("car", "CC_fInfluenceDirectThreat").has_value(), c.hasTank);
    EXPECT_EQ(CallsWith(s, "DecorSetInt", 1, "CC_iState").size(), 1u) << "set up once, never again";
    EXPECT_EQ(Fuel.fuelFraction >= 0.0f, c.hasTank);
  }
}

TEST(TankSetUp, StateAndCapacityFromTheGameLevelAndTankFlag) {
  const struct {
    float fuelLevel;
    int tankFlag;
    int32_t state;
    float capacity;
  } cases[] = {
      {70.0f, 6, 1, 70.0f},   // the game's level is the capacity
      {70.0f, 1, 1, 70.0f},   // the flag matters only without a level
      {0.0f, 1, 2, 4.25f},    // special tank (an electric vehicle: no level, one gear)
      {0.0f, 6, 1, 64.25f},   // default capacity (an empty tank)
      {0.0f, 2, 1, 64.25f},   // only a flag of exactly 1 is special
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fuelLevel << " L, flag " << c.tankFlag);
    sim::Sim s(CarScenario({{"fuelLevel", c.fuelLevel}, {"tankFlag", c.tankFlag}}, {EngineOff, {{"wait", 200}}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    EXPECT_EQ(s.Decorator("car", "CC_iState"), sim::DecorValue(c.state));
    EXPECT_EQ(FloatDecor(s, "car", "CC_fInfluenceShouting"), c.capacity);
    // The game's own level follows the tank: capacity x fraction.
    EXPECT_FLOAT_EQ(s.GameFuelLevel("car"), c.capacity * FloatDecor(s, "car", "CC_fInfluenceDirectThreat"));
  }
}

TEST(TankSetUp, StartingFractionFromTheClockOfTheFirstTick) {
  const struct {
    uint32_t startTick;
    float fraction;
  } cases[] = {{100067, 0.835f}, {100000, 0.5f}, {100099, 0.995f}, {4294967295u, 0.975f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startTick);
    // The player sits in the car from the first frame, whose fuel tick sets the tank up.
    sim::Sim s(CarScenario({{"fuelLevel", 0.0}}, {EngineOff, {{"wait", 200}}}, {{"startTick", c.startTick}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    const auto setUp = CallsWith(s, "DecorSetInt", 1, "CC_iState");
    ASSERT_EQ(setUp.size(), 1u);
    EXPECT_EQ(setUp[0]["t"].get<uint32_t>(), c.startTick);
    EXPECT_FLOAT_EQ(FloatDecor(s, "car", "CC_fInfluenceDirectThreat"), c.fraction);
  }
}

// One tank set up and then changed by the test: the stored fraction, the game's own
// level and the capacity decorator as the case says, then one more fuel tick with the
// engine off, whose read lands in fuelFraction.
struct ReadCase {
  const char* name;
  float spawnLevel;  // 60 gives capacity 60; 0 with the flag gives 4.25, without 64.25
  int tankFlag;
  float gameLevel;
  float stored;
  int repairAndRefuel;
  float expected;
  bool dropCapacity = false;
};

TEST(TankRead, GameLevelCountsOnlyForCapacitiesFromTheGame) {
  const ReadCase cases[] = {
      {"a fall is taken over", 60.0f, 6, 18.0f, 0.4f, 0, 0.3f},
      {"a fall is taken over with repair", 60.0f, 6, 18.0f, 0.4f, 1, 0.3f},
      {"a rise is ignored without repair", 60.0f, 6, 30.0f, 0.4f, 0, 0.4f},
      {"a rise is a refuel with repair", 60.0f, 6, 30.0f, 0.4f, 1, 0.5f},
      {"above the capacity stays above 1", 60.0f, 6, 90.0f, 0.4f, 1, 1.5f},
      {"default capacity keeps the fraction", 0.0f, 6, 64.25f, 0.4f, 1, 0.4f},
      {"default capacity ignores a fall", 0.0f, 6, 6.0f, 0.4f, 0, 0.4f},
      {"special tank keeps the fraction", 0.0f, 1, 4.25f, 0.4f, 1, 0.4f},
      {"a lost capacity keeps the fraction", 60.0f, 6, 30.0f, 0.4f, 1, 0.4f, true},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = "[GENERAL]\r\nrepairAndRefuel=" + std::to_string(c.repairAndRefuel) + "\r\n";
    sim::Sim s(CarScenario({{"fuelLevel", c.spawnLevel}, {"tankFlag", c.tankFlag}}, {EngineOff, {{"wait", 100}}},
                           {{"ini", ini}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    sim::Vehicle& car = s.vehicle("car");
    car.decorators["CC_fInfluenceDirectThreat"] = c.stored;
    if (c.dropCapacity) car.decorators.erase("CC_fInfluenceShouting");
    ASSERT_TRUE(s.Apply({{"gameFuel", "car"}, {"value", c.gameLevel}}));
    s.RunFor(100);
    ASSERT_FALSE(s.Error()) << *s.Error();
    EXPECT_FLOAT_EQ(Fuel.fuelFraction, c.expected);
  }
}

TEST(TankRead, RepairOfTheGameLevelWhileDriving) {
  // Tank at 0.3 with the engine running; the game then puts its level back to full.
  for (int repair : {0, 1}) {
    SCOPED_TRACE(repair);
    const std::string ini = "[GENERAL]\r\nrepairAndRefuel=" + std::to_string(repair) + "\r\n";
    sim::Sim s(CarScenario({{"fuelLevel", 60.0}}, {{{"wait", 100}}}, {{"ini", ini}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    s.vehicle("car").decorators["CC_fInfluenceDirectThreat"] = 0.3f;
    ASSERT_TRUE(s.Apply({{"gameFuel", "car"}, {"value", 18.0}}));
    s.RunFor(200);
    ASSERT_TRUE(s.Apply({{"gameFuel", "car"}, {"value", 60.0}}));
    s.RunFor(200);
    ASSERT_FALSE(s.Error()) << *s.Error();
    // A few hundred milliseconds of driving burn far less than 0.001 of the tank.
    const float expected = repair == 1 ? 1.0f : 0.3f;
    EXPECT_NEAR(FloatDecor(s, "car", "CC_fInfluenceDirectThreat"), expected, 0.001f);
    EXPECT_NEAR(s.GameFuelLevel("car"), expected * 60.0f, 0.06f);
  }
}

}  // namespace
