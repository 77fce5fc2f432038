// Refuelling at a station: the trigger modes and their help text, realistic and
// instant refuelling, and payment from the playing character's cash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "core/loop.h"
#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "refuel/station_refuel.h"

namespace {

using namespace fuel_test;

constexpr const char* Fraction = "CC_fInfluenceDirectThreat";
constexpr const char* HelpText = "Press ~INPUT_VEH_HANDBRAKE~ to refuel.";
constexpr const char* Station = "coords00=(0|0|0)\r\n";

// A 60-litre car with its engine off (nothing burns) 500 m from a station, in 50 ms
// frames so every fuel tick is 50 ms and a realistic step is 0.3 litres. Arrive()
// puts it at the station.
json AtStation(const std::string& general, json steps = json::array(), json extra = json::object(),
               const std::string& moreStations = "") {
  json all = {{{"engine", "car"}, {"on", false}}, {{"wait", 50}}};
  for (const json& step : steps) all.push_back(step);
  json settings = {{"ini", "[GENERAL]\r\n" + general + "[STATIONS]\r\n" + Station + moreStations}, {"frameMs", 50}};
  if (extra.is_object()) settings.update(extra);
  return CarScenario({{"fuelLevel", 60.0}, {"pos", {0, -500, 0}}}, all, settings);
}

void Arrive(sim::Sim& s) { ASSERT_TRUE(s.Apply({{"move", "car"}, {"pos", {0, 0, 0}}})); }

void SetTank(sim::Sim& s, float fraction, float capacity = 60.0f) {
  s.vehicle("car").decorators[Fraction] = fraction;
  s.world().pool.SetFuelLevel(s.vehicle("car").handle, capacity * fraction);
}

float Tank(const sim::Sim& s) { return FloatDecor(s, "car", Fraction); }
int32_t Cash(const sim::Sim& s, int character = 0) { return s.world().Cash(character); }
std::optional<std::string> Help(const sim::Sim& s) { return s.world().lastFrame.helpText; }
// Refuelling steps: with the engine off only a step writes the stored fraction, after
// the write of the tank's set-up.
size_t Steps(const sim::Sim& s) {
  const size_t writes = CallsWith(s, "DecorSetFloat", 1, Fraction).size();
  return writes > 0 ? writes - 1 : 0;
}

size_t InFeed(const sim::Sim& s, const std::string& text) {
  size_t n = 0;
  for (const auto& note : s.world().notifications) n += note.text == text;
  return n;
}

TEST(RefuelTrigger, AutoRefuelsAtOnceWithoutHelp) {
  sim::Sim s(AtStation(""));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.5f);
  Arrive(s);
  s.RunFor(1000);
  EXPECT_NEAR(Tank(s), 0.5f + 6.0f / 60.0f, 1e-4f);  // 6 litres a second
  EXPECT_EQ(Cash(s), 5000 - 60);                       // at 10 dollars a litre
  EXPECT_TRUE(s.Calls("BeginHelpText").empty());
  EXPECT_EQ(InFeed(s, "Refueling..."), 1u);
}

// A car whose position reads as not a number is at no station, however near the
// truncation to 0 would put it.
TEST(RefuelTrigger, APositionThatIsNotANumberIsAtNoStation) {
  sim::Sim s(AtStation(""));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.5f);
  s.vehicle("car").pos = {std::numeric_limits<float>::quiet_NaN(), 3.0f, 0.0f};
  s.RunFor(1000);
  EXPECT_EQ(Tank(s), 0.5f);
  EXPECT_EQ(Cash(s), 5000);
  EXPECT_EQ(Steps(s), 0u);
}

// The pump reaches under 13 m, in whole metres: 13 m away (12, 5) is too far, 12.6 m
// (12, 4) and 12.9 m (counted as 12) are at it.
TEST(RefuelTrigger, ThePumpReachesUnder13Metres) {
  const struct {
    const char* name;
    float x, y;
    bool refuels;
  } cases[] = {
      {"12.6 m, at (12, 4)", 12.0f, 4.0f, true},
      {"13 m, at (12, 5)", 12.0f, 5.0f, false},
      {"12.9 m ahead, counted as 12", 0.0f, 12.9f, true},
      {"13 m ahead", 0.0f, 13.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s(AtStation(""));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, 0.5f);
    ASSERT_TRUE(s.Apply({{"move", "car"}, {"pos", {c.x, c.y, 0}}}));
    s.RunFor(1000);
    if (c.refuels) {
      EXPECT_NEAR(Tank(s), 0.5f + 6.0f / 60.0f, 1e-4f);
      EXPECT_EQ(Cash(s), 5000 - 60);
    } else {
      EXPECT_EQ(Tank(s), 0.5f);
      EXPECT_EQ(Cash(s), 5000);
      EXPECT_EQ(Steps(s), 0u);
    }
  }
}

// HOLD at the pump: below 99 % the help is offered and a step adds 6 litres a second;
// above it there is no help, and a step fills the tank at once.
TEST(RefuelTrigger, OnlyTheLastPercentFillsAtOnce) {
  const struct {
    float start;
    bool isHelpShown;
    float afterOneStep;
    const char* note;
  } cases[] = {
      {0.985f, true, 0.985f + 0.3f / 60.0f, "Refueling..."},
      {0.995f, false, 1.0f, "Refueled tank."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    sim::Sim s(AtStation("refuelOnInput=2\r\n"));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, c.start);
    Arrive(s);
    s.RunFor(500);
    EXPECT_EQ(Help(s).has_value(), c.isHelpShown);
    EXPECT_EQ(Tank(s), c.start);
    ASSERT_TRUE(s.Apply({{"control", 76}, {"down", true}}));
    s.RunFor(50);
    EXPECT_EQ(Steps(s), 1u);
    EXPECT_NEAR(Tank(s), c.afterOneStep, 1e-5f);
    EXPECT_EQ(InFeed(s, c.note), 1u);
  }
}

// Half full at the pump for half a second in ONCE or HOLD: the help text, no fuel yet.
void WaitAtPump(sim::Sim& s) {
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.5f);
  Arrive(s);
  s.RunFor(500);
  EXPECT_EQ(Help(s), HelpText);
  EXPECT_EQ(Tank(s), 0.5f);
}

// ONCE: the help text until the input is pressed; then the latch refuels without the
// input, across stations, until the vehicle moves faster than 0.1.
TEST(RefuelTrigger, OnceLatchesOnOnePress) {
  sim::Sim s(AtStation("refuelOnInput=1\r\n"));
  WaitAtPump(s);
  ASSERT_TRUE(s.Apply({{"press", 76}, {"ms", 100}}));
  s.RunFor(1000);
  EXPECT_FALSE(Help(s));
  EXPECT_GT(Tank(s), 0.6f);

  // Rolling at 0.1 still refuels; at 0.11 it stops and the latch is gone.
  ASSERT_TRUE(s.Apply({{"engine", "car"}, {"on", true}}));
  ASSERT_TRUE(s.Apply({{"speed", "car"}, {"value", 0.1}}));
  float before = Tank(s);
  s.RunFor(500);
  EXPECT_GT(Tank(s), before);
  ASSERT_TRUE(s.Apply({{"speed", "car"}, {"value", 0.11}}));
  s.RunFor(200);
  EXPECT_FALSE(Fuel.refuelLatch);
  EXPECT_EQ(InFeed(s, "Refueling..."), 0u);
  ASSERT_TRUE(s.Apply({{"speed", "car"}, {"value", 0}}));
  before = Tank(s);
  s.RunFor(500);
  EXPECT_EQ(Help(s), HelpText);
  EXPECT_LE(Tank(s), before);
}

// ONCE: the press belongs to the station it was made at; the next one asks again.
TEST(RefuelTrigger, OncePressIsForgottenAwayFromTheStation) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/refuel_once_press_stays_at_its_station.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& shots = s.Snapshots();
  ASSERT_EQ(shots.size(), 3u);
  const auto tank = [&](size_t i) { return shots[i]["vehicles"][0]["decorators"][Fraction].get<float>(); };
  EXPECT_EQ(tank(0), 1.0f) << "the press at the first station filled the tank";
  EXPECT_LT(tank(1), 0.99f) << "no fuel at the second station without a press";
  EXPECT_EQ(shots[1]["helpText"], HelpText);
  EXPECT_EQ(tank(2), 1.0f) << "a press there fills it";
}

// The handbrake is looked at once a fuel tick, held or not.
TEST(RefuelTrigger, HoldRefuelsOnlyWhileHeld) {
  sim::Sim s(AtStation("refuelOnInput=2\r\n"));
  WaitAtPump(s);
  const auto looksPerTick = [&, ticks = Loop.fuelTickCount, looks = CallsWith(s, "IsControlPressed", 1, 76).size()] {
    return std::pair(Loop.fuelTickCount - ticks, CallsWith(s, "IsControlPressed", 1, 76).size() - looks);
  };
  ASSERT_TRUE(s.Apply({{"control", 76}, {"down", true}}));
  s.RunFor(1000);
  EXPECT_FALSE(Help(s));
  EXPECT_NEAR(Tank(s), 0.6f, 0.006f);
  EXPECT_EQ(InFeed(s, "Refueling..."), 1u);
  ASSERT_TRUE(s.Apply({{"control", 76}, {"down", false}}));
  const float held = Tank(s);
  s.RunFor(500);
  EXPECT_EQ(Tank(s), held);
  EXPECT_EQ(Help(s), HelpText);
  EXPECT_EQ(InFeed(s, "Refueling..."), 0u);  // removed on release
  const auto [ticks, looks] = looksPerTick();
  EXPECT_GE(ticks, 29u);
  EXPECT_EQ(looks, ticks);
}

struct PriceCase {
  const char* name;
  std::string general;
  json extra;
  float start;
  float capacity;
  float tankAfter;
  int32_t cashAfter;
  float unpaidAfter;
};

// Charges are for the litres that went in: a top-up cut at the top pays for what the
// tank took, a tank read above full pays nothing back.
TEST(RefuelPayment, ChargesForTheLitresAdded) {
  const PriceCase cases[] = {
      {"instant fill of 45 litres", "realisticRefuel=0\r\n", {}, 0.25f, 60.0f, 1.0f, 5000 - 450, 0.0f},
      {"one 0.3-litre step", "", {}, 0.5f, 60.0f, 0.505f, 5000 - 3, 0.0f},
      {"a gap over 100 ms adds nothing", "", {{"frameMs", 150}}, 0.5f, 60.0f, 0.5f, 5000, 0.0f},
      {"the last step into a small tank", "", {}, 0.95f, 4.25f, 1.0f, 5000 - 2, 0.125f},
      {"a tank above full", "repairAndRefuel=1\r\n", {}, 70.0f / 60.0f, 60.0f, 1.0f, 5000, 0.0f},
  };
  for (const PriceCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s(AtStation(c.general, {}, c.extra));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, c.start, c.capacity);
    s.vehicle("car").decorators["CC_fInfluenceShouting"] = c.capacity;
    Arrive(s);
    const size_t before = Steps(s);
    while (Steps(s) == before) s.RunFrames(1);
    EXPECT_NEAR(Tank(s), c.tankAfter, 1e-5f);
    EXPECT_EQ(Cash(s), c.cashAfter);
    EXPECT_NEAR(Refuel.unpaidCost[0], c.unpaidAfter, 1e-4f);
  }
}

// The cash stat is written only in the steps that charge a whole dollar.
TEST(RefuelPayment, ACheapPriceChargesADollarAboutEvery34thStep) {
  sim::Sim s(AtStation("gasPrice=-12\r\n"));  // 0.1 dollars a litre: 0.03 a step
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.1f);
  Arrive(s);
  const size_t before = Steps(s);
  std::vector<size_t> paying;  // the steps that wrote the cash
  std::vector<int32_t> written;
  while (Steps(s) < before + 70) {
    const size_t writes = s.Calls("StatSetInt").size();
    s.RunFrames(1);
    const auto calls = s.Calls("StatSetInt");
    for (size_t i = writes; i < calls.size(); ++i) {
      paying.push_back(Steps(s) - before);
      written.push_back(calls[i]["args"][1].get<int32_t>());
    }
  }
  EXPECT_EQ(paying, (std::vector<size_t>{34, 67}));  // the first 33 steps owe under a dollar
  EXPECT_EQ(written, (std::vector<int32_t>{4999, 4998}));
  EXPECT_EQ(s.Calls("StatGetInt").size(), 2u) << "nor read in the others";
  EXPECT_NEAR(Refuel.unpaidCost[0], 70 * 0.03f - 2.0f, 1e-3f);
}

TEST(RefuelPayment, TheCharactersOwnCashIsCharged) {
  // Away from the station until the slow tick has found the character.
  sim::Sim s(AtStation("", {{{"wait", 1000}}}, {{"player", {{"model", "0x9B22DBAF"}}}}));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.5f);
  Arrive(s);
  s.RunFor(1000);
  EXPECT_EQ(Cash(s, 0), 5000);
  EXPECT_EQ(Cash(s, 1), 5000 - 60);
  EXPECT_FALSE(CallsWith(s, "GetHashKey", 0, "SP1_TOTAL_CASH").empty());
  EXPECT_TRUE(CallsWith(s, "GetHashKey", 0, "SP0_TOTAL_CASH").empty());
}

// While the stat can't be read nothing is written; the next readable step charges
// everything owed at once.
TEST(RefuelPayment, AnUnreadableCashStatIsChargedLater) {
  sim::Sim s(AtStation("", {{{"statReadable", false}}}));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.5f);
  Arrive(s);
  const size_t before = Steps(s);
  while (Steps(s) < before + 10) s.RunFrames(1);
  EXPECT_TRUE(s.Calls("StatSetInt").empty());
  EXPECT_EQ(Cash(s), 5000);
  EXPECT_NEAR(Refuel.unpaidCost[0], 30.0f, 1e-3f);
  ASSERT_TRUE(s.Apply({{"statReadable", true}}));
  while (Steps(s) < before + 11) s.RunFrames(1);
  ASSERT_EQ(s.Calls("StatSetInt").size(), 1u);
  EXPECT_EQ(Cash(s), 5000 - 33);
  EXPECT_NEAR(Refuel.unpaidCost[0], 0.0f, 1e-3f);
}

// The sum is kept in 32 bits; what could not be charged stays owed.
TEST(RefuelPayment, CashAtItsLowerBoundKeepsTheRestOwed) {
  constexpr int32_t Min = std::numeric_limits<int32_t>::min();
  sim::Sim s(AtStation("realisticRefuel=0\r\n", {}, {{"player", {{"cash", {Min + 8, 0, 0}}}}}));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.25f);
  Arrive(s);
  s.RunFor(200);
  EXPECT_EQ(Cash(s), Min);
  EXPECT_NEAR(Refuel.unpaidCost[0], 450.0f - 8.0f, 1e-3f);
}

// A paying step with the engine running asks the game for each thing once and writes
// each thing once: per fuel tick one read of the capacity, the fraction, the speed and
// the cash, one write of the fraction, the shared copy and the cash, one progress note.
// The cash stat's name is hashed once, and a standard tank is never let go.
TEST(RefuelStepCost, EachReadAndWriteOncePerTick) {
  sim::Sim s(AtStation("", {{{"engine", "car"}, {"on", true}}}));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, 0.2f);
  Arrive(s);
  s.RunFor(200);
  const auto count = [&](const std::string& op, const json& arg = nullptr) {
    return arg.is_null() ? s.Calls(op).size() : CallsWith(s, op, 1, arg).size();
  };
  const std::vector<std::pair<std::string, json>> once = {
      {"DecorGetFloat", "CC_fInfluenceShouting"}, {"DecorGetFloat", Fraction},
      {"DecorSetFloat", Fraction},                {"DecorSetFloat", "CokeInPossession"},
      {"GetEntitySpeed", nullptr},                {"IsVehicleEngineRunning", nullptr},
      {"StatGetInt", nullptr},                    {"StatSetInt", nullptr},
      {"GetPedInVehicleSeat", nullptr}};
  // The progress note was posted at the first step and is kept.
  const std::vector<std::string> never = {"DrawNotification", "RemoveNotification"};
  std::vector<size_t> before;
  for (const auto& [op, arg] : once) before.push_back(count(op, arg));
  std::vector<size_t> notesBefore;
  for (const std::string& op : never) notesBefore.push_back(count(op));
  const size_t hashes = count("GetHashKey");
  const uint32_t ticks = Loop.fuelTickCount;
  s.RunFor(1000);
  const uint32_t ran = Loop.fuelTickCount - ticks;
  EXPECT_GE(ran, 19u);
  for (size_t i = 0; i < once.size(); ++i)
    EXPECT_EQ(count(once[i].first, once[i].second) - before[i], ran) << once[i].first << " " << once[i].second;
  for (size_t i = 0; i < never.size(); ++i) EXPECT_EQ(count(never[i]), notesBefore[i]) << never[i];
  EXPECT_EQ(count("GetHashKey"), hashes);
  EXPECT_TRUE(s.Calls("SetVehicleUndriveable").empty());
  EXPECT_GT(Tank(s), 0.25f);
}

// A full tank in AUTO runs a step every fuel tick: one "full" note, posted once and kept,
// and no cash read or written, as nothing is charged. Away from the station and back,
// the note is told again. In realistic refuelling the progress note is posted once too.
TEST(RefuelNotes, OneSteadyNoteWhileRefuelling) {
  for (const char* general : {"realisticRefuel=0\r\n", ""}) {
    SCOPED_TRACE(general);
    sim::Sim s(AtStation(general));
    ASSERT_TRUE(s.Run()) << *s.Error();
    const bool instant = !std::string(general).empty();
    SetTank(s, instant ? 1.0f : 0.8f);
    Arrive(s);
    s.RunFor(instant ? 2000 : 4000);
    EXPECT_GT(Steps(s), 30u);
    EXPECT_EQ(InFeed(s, "Refueled tank."), 1u);
    EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, "Refueled tank.").size(), 1u);
    EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, "Refueling...").size(), instant ? 0u : 1u);
    EXPECT_EQ(s.world().notificationReposts, 0u);
    EXPECT_EQ(s.Calls("StatSetInt").size(), instant ? 0u : s.Calls("StatGetInt").size());
    EXPECT_LE(s.Calls("StatSetInt").size(), 40u) << "about 12 litres at 3 dollars a step of 0.3";

    const size_t removals = s.Calls("RemoveNotification").size();
    ASSERT_TRUE(s.Apply({{"move", "car"}, {"pos", {0, -500, 0}}}));
    s.RunFor(200);
    EXPECT_EQ(s.Calls("RemoveNotification").size(), removals + (instant ? 0 : 1)) << "the progress note, once";
    Arrive(s);
    s.RunFor(200);
    EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, "Refueled tank.").size(), 2u);
    EXPECT_EQ(s.world().notificationReposts, 1u) << "the first note was still on screen";
  }
}

// The tank keeps draining, and the station keeps refuelling, across the tick count's
// wrap: a fuel tick 51 to 64 ms before it once stopped the clock for good.
TEST(RefuelClock, FuelTicksRunAcrossTheTickCountsWrap) {
  for (const uint32_t beforeWrap : {3000u, 60u, 51u}) {
    SCOPED_TRACE(beforeWrap);
    sim::Sim s(CarScenario({{"fuelLevel", 60.0}, {"engineA", 1.0}, {"engineB", 1.0}}, {{{"wait", 1}}},
                           {{"startTick", 4294967296u - beforeWrap - 40}, {"frameMs", 16}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    s.RunFor(beforeWrap + 40);
    const float atWrap = Tank(s);
    s.RunFor(2000);
    EXPECT_LT(Tank(s), atWrap - 0.003f);
    EXPECT_LT(s.Now(), 10000u);
  }
}

}  // namespace

// A dry tank at the pump with the engine running: each step starts the engine, and the
// burn that follows must not snap the few litres back to empty. Both tanks fill up, and
// in AUTO and HOLD the money taken is the price of what stayed in the tank. With a short
// fuel time under full load ("fast_burn") each step leaves the tank within one tick's
// burn above 1 %, and the burn that takes it below must not run it dry again (on the old
// burn both cars stayed under 1 % for good, "You ran out of fuel." at every second step);
// there the burn between steps is paid for too.
TEST(RefuelDryTank, FillsWithTheEngineRunning) {
  struct Case {
    const char* scenario;
    bool chargesWhatStayed;
  };
  for (const Case& c : {Case{"auto", true}, Case{"hold", true}, Case{"fast_burn", false}}) {
    SCOPED_TRACE(c.scenario);
    sim::Sim s(sim::LoadScenarioFile(std::string(TANKORA_SCENARIO_DIR "/dry_tank_refills_at_the_pump_") + c.scenario +
                                     ".json"));
    ASSERT_TRUE(s.Run()) << *s.Error();
    const auto& snapshots = s.Snapshots();
    ASSERT_EQ(snapshots.size(), 4u);
    for (size_t car = 0; car < 2; ++car) {
      const json& dry = snapshots[2 * car];
      const json& after = snapshots[2 * car + 1];
      const json& tank = after["vehicles"][car];
      SCOPED_TRACE(tank["name"].get<std::string>());
      EXPECT_EQ(dry["vehicles"][car]["fuelLevel"].get<float>(), 0.0f);
      EXPECT_EQ(tank["decorators"][Fraction].get<float>(), 1.0f);
      EXPECT_TRUE(tank["engine"].get<bool>());
      if (!c.chargesWhatStayed) continue;
      const float litres = tank["fuelLevel"].get<float>();
      const int32_t charged = dry["cash"][0].get<int32_t>() - after["cash"][0].get<int32_t>();
      EXPECT_NEAR(charged, 10.0f * litres, 1.0f) << "at 10 dollars a litre";
    }
    // Anywhere in the run, not only at its end: each note replaces the one before.
    EXPECT_EQ(s.Timeline().find("You ran out of fuel."), std::string::npos);
  }
}

// What a character owes while the cash can't be read is charged to that character's own
// cash, not to whoever plays at the next stop.
TEST(RefuelPayment, FuelOwedStaysWithItsCharacter) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/fuel_owed_stays_with_its_character.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& snapshots = s.Snapshots();
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_EQ(snapshots[0]["cash"], json({5000, 5000, 5000})) << "12 litres owed by the first character";
  EXPECT_EQ(snapshots[1]["cash"], json({5000, 5000 - 60, 5000}));
  EXPECT_EQ(snapshots[2]["cash"], json({5000 - 120 - 60, 5000 - 60, 5000}));
}

// A full car parked at the pump in AUTO: one note, posted once and kept, and no cash
// stat read or written; back at the pump after a drive the note is told again.
TEST(RefuelNotes, AFullCarParkedAtThePumpKeepsOneNote) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/full_tank_parked_at_the_pump.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& snapshots = s.Snapshots();
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(snapshots[0]["notificationReposts"], 0);
  ASSERT_EQ(snapshots[0]["notifications"].size(), 1u);
  EXPECT_EQ(snapshots[0]["notifications"][0]["text"], "Refueled tank.");
  EXPECT_EQ(snapshots[1]["notifications"].size(), 1u);
  EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, "Refueled tank.").size(), 2u);
  EXPECT_TRUE(s.Calls("StatGetInt").empty());
  EXPECT_TRUE(s.Calls("StatSetInt").empty());
}

// Switched to another character as the car reaches the pump: the fuel is charged to the
// character who refuels, read at the charge, not to the one the slow tick last saw.
TEST(RefuelPayment, ASwitchJustBeforeThePumpChargesTheNewCharacter) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/character_switch_at_the_pump.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  ASSERT_EQ(s.Snapshots().size(), 1u);
  EXPECT_EQ(s.Snapshots()[0]["cash"], json({5000, 5000 - 300, 5000}));
}

// A passenger's taxi burns its fuel like any vehicle, but at a pump the passenger
// neither refuels it nor pays, in AUTO, nor sees the help of ONCE; the driver does.
TEST(RefuelDriver, APassengerNeitherRefuelsNorPays) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/taxi_passenger_at_the_pump.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& snapshots = s.Snapshots();
  ASSERT_EQ(snapshots.size(), 3u);
  const auto litres = [&](size_t i) { return snapshots[i]["vehicles"][0]["fuelLevel"].get<float>(); };
  EXPECT_LT(litres(0), 30.0f) << "the taxi burns while the player rides";
  EXPECT_LT(litres(1), litres(0)) << "no fuel at the pump for a passenger";
  EXPECT_EQ(snapshots[1]["cash"], json({5000, 5000, 5000}));
  EXPECT_TRUE(snapshots[1]["notifications"].empty());
  EXPECT_GT(litres(2), litres(1) + 10.0f) << "the driver refuels";
  EXPECT_LT(snapshots[2]["cash"][0].get<int32_t>(), 5000 - 100);

  sim::Sim once(AtStation("refuelOnInput=1\r\n", {{{"leave", true}}, {{"enter", "car"}, {"seat", 0}}}));
  ASSERT_TRUE(once.Run()) << *once.Error();
  SetTank(once, 0.5f);
  Arrive(once);
  once.RunFor(500);
  EXPECT_FALSE(Help(once));
  EXPECT_FALSE(Fuel.refuelHelpVisible);
  ASSERT_TRUE(once.Apply({{"press", 76}, {"ms", 100}}));
  once.RunFor(500);
  EXPECT_LE(Tank(once), 0.5f) << "the press does nothing for a passenger";
}
