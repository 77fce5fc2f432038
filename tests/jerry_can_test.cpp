// The jerry can: when the help text is offered, the pouring sequence (amounts, clips,
// waits, notifications), the sequence's ends when the vehicle does not take the can or
// goes away, and the waits across the tick count's wrap.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/loop.h"
#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "timeline_support.h"

namespace {

using namespace fuel_test;

constexpr const char* State = "CC_iState";
constexpr const char* Capacity = "CC_fInfluenceShouting";
constexpr const char* Fraction = "CC_fInfluenceDirectThreat";
constexpr const char* Dictionary = "weapon@w_sp_jerrycan";
constexpr const char* Help = "Hold ~INPUT_CONTEXT~ to refuel with jerry can.";
constexpr const char* Refueling = "Refueling...";
constexpr const char* Full = "Refueled tank.";
constexpr const char* TimeOut = "Didn't load weapon@w_sp_jerrycan. Time out.";
constexpr int32_t Context = 51;
constexpr uint32_t FrameMs = 16;
constexpr int32_t Can = 4500;

// "car" at the origin; the player on foot 2.5 m south of it, facing it, with a can.
json CanScenario(json car = json::object(), json extra = json::object(), int32_t ammo = Can) {
  car["name"] = "car";
  json scenario = {{"vehicles", json::array({car})},
                   {"player", {{"pos", {0, -2.5, 0}}, {"heading", 0}}},
                   {"steps", json::array({{{"weapon", "jerrycan"}, {"ammo", ammo}}})}};
  scenario.update(extra);
  return scenario;
}

// A tank set up before the run: the capacities 64.25 and 4.25 always read the stored
// fraction.
void SetTank(sim::Sim& s, const std::string& name, int32_t state, float capacity, float fraction) {
  sim::Vehicle& v = s.vehicle(name);
  v.decorators[State] = state;
  v.decorators[Capacity] = capacity;
  v.decorators[Fraction] = fraction;
  s.world().pool.SetFuelLevel(v.handle, capacity * fraction);
}

int32_t CanContent(const sim::Sim& s) { return s.world().player.ammo.at(sim::JerryCanHash); }

bool HelpShown(const sim::Sim& s) { return s.world().lastFrame.helpText == std::optional<std::string>(Help); }

// Runs the scenario's steps and two slow ticks.
void Ready(sim::Sim& s) {
  ASSERT_TRUE(s.Run()) << *s.Error();
  s.RunFor(1600);
  ASSERT_FALSE(s.Error()) << *s.Error();
}

std::vector<json> Clips(const sim::Sim& s, const std::string& clip) { return CallsWith(s, "TaskPlayAnim", 2, clip); }

bool Played(const sim::Sim& s, const std::string& clip) {
  for (const sim::Animation& a : s.world().animations)
    if (a.name == clip) return true;
  return false;
}

// Holds the context input and runs frames until the outro has played out (or 20 s
// have passed); each frame, `during` may change the game.
void HoldAndPour(sim::Sim& s, const std::function<void()>& during = nullptr) {
  s.world().controlsHeld.insert(Context);
  for (uint32_t ms = 0; ms < 20000 && !s.Error(); ms += FrameMs) {
    s.RunFrames(1);
    const auto& clips = s.world().animations;
    if (!clips.empty() && clips.back().name == "fire_outro" && s.Now() - clips.back().t > 1033 + 2 * FrameMs) break;
    if (during) during();
  }
  ASSERT_FALSE(s.Error()) << *s.Error();
}

// The frames in which the operation was called.
std::vector<uint32_t> FramesOf(const sim::Sim& s, const std::string& op) {
  std::vector<uint32_t> frames;
  for (const json& call : s.Calls(op)) frames.push_back(call["f"].get<uint32_t>());
  return frames;
}

TEST(JerryCanHelp, OfferedForAStandardTankNotFullThePlayerFacesWithTheCanInHand) {
  struct Case {
    const char* name;
    std::function<void(sim::Sim&)> setUp;
    bool offered;
  };
  const auto tank = [](float fraction) { return [=](sim::Sim& s) { SetTank(s, "car", 1, 64.25f, fraction); }; };
  const auto player = [](float y, float heading) {
    return [=](sim::Sim& s) {
      s.world().player.pos = {0.0f, y, 0.0f};
      s.world().player.heading = heading;
    };
  };
  const Case cases[] = {
      {"2.9 m, facing it", player(-2.9f, 0.0f), true},
      {"53 degrees off (cosine 0.602)", player(-2.9f, 53.0f), true},
      {"54 degrees off (cosine 0.588)", player(-2.9f, 54.0f), false},
      {"54 degrees off the other way", player(-2.9f, -54.0f), false},
      {"facing away", player(-2.9f, 180.0f), false},
      {"3.1 m away", player(-3.1f, 0.0f), false},
      {"standing on its centre", player(0.0f, 0.0f), false},
      {"at 0.99", tank(0.99f), true},
      {"at 0.995", tank(0.995f), false},
      {"empty tank", tank(0.0f), true},
      {"Special tank", [](sim::Sim& s) { SetTank(s, "car", 2, 4.25f, 0.1f); }, false},
      {"no tank", [](sim::Sim& s) { s.vehicle("car").decorators[State] = 0; }, false},
      {"capacity 0", [](sim::Sim& s) { SetTank(s, "car", 1, 0.0f, 0.5f); }, false},
      {"never set up", [](sim::Sim& s) { s.vehicle("car").decorators.clear(); }, true},
      {"empty can", [](sim::Sim& s) { s.world().player.ammo[sim::JerryCanHash] = 0; }, false},
      {"can put away", [](sim::Sim& s) { s.world().player.weapon = sim::UnarmedHash; }, false},
      {"in the vehicle", [](sim::Sim& s) { s.Apply({{"enter", "car"}}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s(CanScenario({{"engine", false}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, "car", 1, 64.25f, 0.5f);
    c.setUp(s);
    s.RunFor(1600);
    ASSERT_FALSE(s.Error()) << *s.Error();
    EXPECT_EQ(HelpShown(s), c.offered);
    if (c.offered) {
      EXPECT_TRUE(s.world().lastFrame.helpBeep);
    }
  }
}

TEST(JerryCanHelp, TurningTowardTheVehicleShowsTheHelpAtTheNextSlowTick) {
  sim::Sim s(CanScenario({{"engine", false}}, {{"player", {{"pos", {0, -2.9, 0}}, {"heading", 90}}}}));
  Ready(s);
  EXPECT_FALSE(HelpShown(s));
  EXPECT_EQ(s.Decorator("car", State), sim::DecorValue(1)) << "the tank is set up on the way";

  s.world().player.heading = 0.0f;
  const uint32_t slowTicks = Loop.fuelTickCount / 12;
  while (Loop.fuelTickCount / 12 == slowTicks) {
    EXPECT_FALSE(HelpShown(s));
    s.RunFrames(1);
  }
  EXPECT_TRUE(HelpShown(s)) << "drawn in the frame of the slow tick";
}

struct PourCase {
  const char* name;
  float capacity;
  float fraction;
  int32_t can;
  int32_t releaseAfterUnits;  // released once this much is used; 0: held throughout
  int32_t canAfter;
  float litresAdded;
  size_t playings;
  float fractionAfter;  // 0: capacity x fraction + litres added
  bool full;
};

void CheckPour(const PourCase& c, uint32_t startTick) {
  sim::Sim s(CanScenario({{"engine", false}}, {{"startTick", startTick}}, c.can));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, "car", 1, c.capacity, c.fraction);
  s.RunFor(1600);
  ASSERT_TRUE(HelpShown(s));
  HoldAndPour(s, [&] {
    if (c.releaseAfterUnits > 0 && CanContent(s) <= c.can - c.releaseAfterUnits)
      s.world().controlsHeld.erase(Context);
  });

  EXPECT_EQ(CanContent(s), c.canAfter);
  const float fraction = FloatDecor(s, "car", Fraction);
  if (c.fractionAfter > 0.0f) {
    EXPECT_EQ(fraction, c.fractionAfter);
  } else {
    EXPECT_NEAR((fraction - c.fraction) * c.capacity, c.litresAdded, 1e-4f);
  }
  EXPECT_EQ(s.GameFuelLevel("car"), c.capacity * fraction);

  // The clips, and each wait measured from its start.
  const auto intro = Clips(s, "fire_intro");
  const auto fire = Clips(s, "fire");
  const auto outro = Clips(s, "fire_outro");
  const auto writes = CallsWith(s, "DecorSetFloat", 1, Fraction);
  ASSERT_EQ(intro.size(), 1u);
  ASSERT_EQ(fire.size(), c.playings);
  ASSERT_EQ(outro.size(), 1u);
  ASSERT_EQ(writes.size(), 1u) << "the fraction is written once, at the end";
  for (const json& clip : s.Calls("TaskPlayAnim")) {
    EXPECT_EQ(clip["args"], json::array({256, Dictionary, clip["args"][2], 8.0, 0.0, -1, 16, 0.0, false, false, false}));
  }
  const auto since = [](const json& later, const json& earlier) {
    return later["t"].get<uint32_t>() - earlier["t"].get<uint32_t>();
  };
  EXPECT_GE(since(fire[0], intro[0]), 833u);
  EXPECT_LT(since(fire[0], intro[0]), 833u + FrameMs);
  for (size_t i = 1; i < fire.size(); ++i) {
    EXPECT_GE(since(fire[i], fire[i - 1]), 8 * 120u);
    EXPECT_LE(since(fire[i], fire[i - 1]), 8 * (120u + FrameMs));
  }
  EXPECT_GE(since(writes[0], outro[0]), 1033u);
  EXPECT_LT(since(writes[0], outro[0]), 1033u + FrameMs);

  // The ammunition bar in every frame of the pour; neither the fuel tick nor the HUD
  // runs until the sequence ends.
  const uint32_t pourStart = fire[0]["f"], outroFrame = outro[0]["f"], end = writes[0]["f"];
  std::vector<uint32_t> expected;
  for (uint32_t f = pourStart; f < outroFrame; ++f) expected.push_back(f);
  EXPECT_EQ(FramesOf(s, "ShowHudComponentThisFrame"), expected);
  for (const json& hud : s.Calls("ShowHudComponentThisFrame")) EXPECT_EQ(hud["args"], json::array({2}));
  for (const char* op : {"PlayerPedId", "EndHelpText"}) {
    for (uint32_t f : FramesOf(s, op)) EXPECT_FALSE(f > intro[0]["f"].get<uint32_t>() && f <= end) << op << " " << f;
  }

  // The progress notification, gone before the outro; the full tank announced.
  ASSERT_EQ(CallsWith(s, "AddTextComponentString", 0, Refueling).size(), 1u);
  const int32_t progress = s.Calls("DrawNotification")[0]["ret"];
  const auto removed = CallsWith(s, "RemoveNotification", 0, progress);
  ASSERT_FALSE(removed.empty());
  EXPECT_LE(removed[0]["f"].get<uint32_t>(), outro[0]["f"].get<uint32_t>());
  EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, Full).size(), c.full ? 1u : 0u);
}

const PourCase PourCases[] = {
    // Released once the 24th interval has poured: it completes, and the sequence ends.
    {"three playings", 64.25f, 0.0f, Can, 1200, Can - 1200, 5.4f, 3, 0.0f, false},
    {"a 30-unit can", 64.25f, 0.2f, 30, 0, 0, 0.225f, 1, 0.0f, false},
    // Each interval adds 0.053 of the tank: the second overfills, the playing goes on.
    {"a 4.25-litre tank at 0.9", 4.25f, 0.9f, Can, 0, Can - 8 * 50, 0.0f, 1, 1.0f, true},
    {"a can of 75 units", 64.25f, 0.2f, 75, 0, 0, 0.45f, 1, 0.0f, false},
};

TEST(JerryCanPour, AmountsClipsAndWaits) {
  for (const PourCase& c : PourCases) {
    SCOPED_TRACE(c.name);
    CheckPour(c, 100000);
  }
}

// The wrap from 0xFFFFFFFF to 0 during each of the waits, then during the next pour.
TEST(JerryCanPour, TheSameAcrossTheTickCountsWrap) {
  // About 1.6 s to the press, 0.2 s to the intro, 0.9 s of intro, 3 s of pouring and
  // 1 s of outro.
  for (uint32_t before : {1660u, 2300u, 4000u, 6000u}) {
    SCOPED_TRACE(testing::Message() << "wrap " << before << " ms after the start");
    CheckPour(PourCases[0], 0u - before);
  }
}

TEST(JerryCanPour, ReleasedDuringTheIntroPoursNothing) {
  sim::Sim s(CanScenario({{"engine", false}}));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, "car", 1, 64.25f, 0.3f);
  s.RunFor(1600);
  HoldAndPour(s, [&] {
    if (Played(s, "fire_intro")) s.world().controlsHeld.erase(Context);
  });
  EXPECT_EQ(CanContent(s), Can);
  EXPECT_TRUE(s.Calls("SetPedAmmo").empty());
  EXPECT_TRUE(Clips(s, "fire").empty());
  EXPECT_EQ(Clips(s, "fire_outro").size(), 1u);
  const auto writes = CallsWith(s, "DecorSetFloat", 1, Fraction);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0]["args"][2], 0.3) << "the unchanged fraction written back";
  EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, Refueling).size(), 1u);
  EXPECT_EQ(s.Calls("RemoveNotification").front()["args"][0], s.Calls("DrawNotification").front()["ret"]);
}

TEST(JerryCanPour, DictionaryTimeOutChangesNothing) {
  for (uint32_t startTick : {100000u, 0u - 2500u}) {
    SCOPED_TRACE(startTick);
    sim::Sim s(CanScenario({{"engine", false}}, {{"startTick", startTick}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, "car", 1, 64.25f, 0.3f);
    s.world().animLoads = false;
    s.RunFor(1600);
    s.world().controlsHeld.insert(Context);
    while (s.Calls("EndSubtitle").empty() && s.Now() - startTick < 10000) s.RunFrames(1);
    ASSERT_FALSE(s.Error()) << *s.Error();

    EXPECT_EQ(s.world().subtitle, std::optional<std::string>(TimeOut));
    const auto request = s.Calls("RequestAnimDict");
    const auto subtitle = s.Calls("EndSubtitle");
    ASSERT_EQ(request.size(), 1u);
    ASSERT_EQ(subtitle.size(), 1u);
    EXPECT_EQ(subtitle[0]["args"][0], 1000);
    const uint32_t waited = subtitle[0]["t"].get<uint32_t>() - request[0]["t"].get<uint32_t>();
    EXPECT_GT(waited, 2000u);
    EXPECT_LE(waited, 2000u + FrameMs);
    EXPECT_TRUE(s.Calls("TaskPlayAnim").empty());
    EXPECT_TRUE(s.Calls("SetPedAmmo").empty());
    EXPECT_TRUE(s.Calls("DrawNotification").empty());
    EXPECT_TRUE(CallsWith(s, "DecorSetFloat", 1, Fraction).empty());
    EXPECT_EQ(CanContent(s), Can);
    EXPECT_TRUE(Fuel.jerryCanHelpVisible) << "the help stays as it was";
  }
}

// The pour looks the vehicle up again, within 4.5 m: whatever it finds must take the
// can, else the sequence ends at once and the help goes.
TEST(JerryCanPour, EndsAtOnceWhenTheVehicleFoundDoesNotTakeTheCan) {
  const struct {
    const char* name;
    std::function<void(sim::Sim&)> change;
  } cases[] = {
      {"no vehicle any more", [](sim::Sim& s) { s.RemoveVehicle("car"); }},
      {"a Special tank nearer",
       [](sim::Sim& s) { s.Apply({{"spawn", {{"name", "van"}, {"pos", {0, -4, 0}}, {"fuelLevel", 0}, {"tankFlag", 1}}}}); }},
      {"a vehicle without a tank nearer (a bicycle)",
       [](sim::Sim& s) { s.Apply({{"spawn", {{"name", "van"}, {"pos", {0, -4, 0}}, {"class", 13}}}}); }},
      {"its capacity gone", [](sim::Sim& s) { s.vehicle("car").decorators[Capacity] = 0.0f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s(CanScenario({{"engine", false}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, "car", 1, 64.25f, 0.3f);
    s.RunFor(1600);
    ASSERT_TRUE(HelpShown(s));
    const int32_t car = s.vehicle("car").handle;
    const size_t carWrites = CallsWith(s, "DecorSetFloat", 0, car).size();
    c.change(s);
    s.world().controlsHeld.insert(Context);
    s.RunFor(300);
    ASSERT_FALSE(s.Error()) << *s.Error();

    EXPECT_EQ(CallsWith(s, "GetClosestVehicle", 3, 4.5).size(), 1u) << "not started again while held";
    EXPECT_FALSE(Fuel.jerryCanHelpVisible);
    EXPECT_FALSE(HelpShown(s));
    EXPECT_TRUE(s.Calls("RequestAnimDict").empty());
    EXPECT_TRUE(s.Calls("TaskPlayAnim").empty());
    EXPECT_TRUE(s.Calls("DrawNotification").empty());
    EXPECT_TRUE(s.Calls("SetPedAmmo").empty());
    EXPECT_EQ(CallsWith(s, "DecorSetFloat", 0, car).size(), carWrites);
    if (s.world().FindVehicle("car")) {
      EXPECT_EQ(FloatDecor(s, "car", Fraction), 0.3f);
    }
  }
}

// Without its own set-up the nearer vehicle's capacity would read 0, and each interval
// would add infinity. It stands between the player and the car, so the player faces it.
TEST(JerryCanPour, ANearerVehicleNeverSetUpIsSetUpAndFilled) {
  sim::Sim s(CanScenario({{"engine", false}}, json::object(), 100));
  ASSERT_TRUE(s.Run()) << *s.Error();
  SetTank(s, "car", 1, 64.25f, 0.3f);
  s.RunFor(1600);
  ASSERT_TRUE(s.Apply({{"spawn", {{"name", "van"}, {"pos", {0, -1, 0}}, {"fuelLevel", 50}}}}));
  HoldAndPour(s);

  EXPECT_EQ(s.Decorator("van", State), sim::DecorValue(1));
  EXPECT_EQ(FloatDecor(s, "van", Capacity), 50.0f);
  const float fraction = FloatDecor(s, "van", Fraction);
  EXPECT_GT(fraction, 0.5f);
  EXPECT_LE(fraction, 1.0f);
  EXPECT_EQ(s.GameFuelLevel("van"), 50.0f * fraction);
  EXPECT_EQ(FloatDecor(s, "car", Fraction), 0.3f);
  EXPECT_EQ(CanContent(s), 0);
}

// The game may delete the vehicle during any frame wait of the sequence: what was
// poured stays used, and nothing is written.
TEST(JerryCanPour, VehicleRemovedDuringTheSequenceEndsCleanly) {
  for (const char* when : {"fire", "fire_outro"}) {
    SCOPED_TRACE(when);
    sim::Sim s(CanScenario({{"engine", false}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    SetTank(s, "car", 1, 64.25f, 0.3f);
    s.RunFor(1600);
    // Still held when it goes during the pour; released before it goes during the outro.
    HoldAndPour(s, [&] {
      if (CanContent(s) > Can - 100 || !s.world().FindVehicle("car")) return;
      if (s.world().animations.back().name == when)
        s.RemoveVehicle("car");
      else
        s.world().controlsHeld.erase(Context);
    });
    ASSERT_FALSE(s.world().FindVehicle("car"));
    s.RunFor(1200);
    ASSERT_FALSE(s.Error()) << *s.Error();

    EXPECT_EQ(CanContent(s), Can - 100);
    EXPECT_EQ(Clips(s, "fire").size(), 1u);
    EXPECT_EQ(Clips(s, "fire_outro").size(), 1u);
    EXPECT_TRUE(CallsWith(s, "DecorSetFloat", 1, Fraction).empty());
    EXPECT_TRUE(s.world().notifications.empty());
    EXPECT_FALSE(Fuel.jerryCanHelpVisible);
    EXPECT_NE(s.Timeline().find("pour ends: car is gone; jerry can 4400 left (100 used)"), std::string::npos)
        << s.Timeline();
  }
}

TEST(JerryCanStory, WalkToTheEmptyCarAndPour) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/jerry_can_story.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string timeline = s.Timeline();
  // In order; lines of one frame may come in either order, so these are a frame apart.
  timeline_test::ExpectInOrder(timeline, {": \"You ran out of fuel.\"", "> jerry can in hand (4500)", "help text (beep): \"Hold ~INPUT_CONTEXT~",
        "> control INPUT_CONTEXT (51) held", "help text gone", "player plays weapon@w_sp_jerrycan / fire_intro",
        "player plays weapon@w_sp_jerrycan / fire\n", "> control INPUT_CONTEXT (51) released",
        "player plays weapon@w_sp_jerrycan / fire_outro", "pour ends: sultan 0.00 -> "});
  const auto progress = CallsWith(s, "AddTextComponentString", 0, Refueling);
  ASSERT_EQ(progress.size(), 1u);
  const std::string handle = std::to_string(s.Calls("DrawNotification").back()["ret"].get<int32_t>());
  EXPECT_NE(timeline.find("notification " + handle + ": \"Refueling...\""), std::string::npos);
  EXPECT_NE(timeline.find("notification " + handle + " removed"), std::string::npos);
  const json& poured = s.Snapshots().back();
  ASSERT_EQ(poured["snapshot"], "poured");
  const float litres = poured["vehicles"][0]["fuelLevel"].get<float>();
  const int32_t used = Can - poured["player"]["jerryCanAmmo"].get<int32_t>();
  EXPECT_GE(used, 1200);
  EXPECT_NEAR(litres, used / 50 * 0.225f, 1e-3f);
}

// A car first set up by the pour itself starts at the scenario's share, and the pour
// fills it from there.
TEST(JerryCanStory, ASecondCarSetUpByThePourStartsAtItsFraction) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/jerry_can_second_car_at_its_fraction.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string timeline = s.Timeline();
  timeline_test::ExpectInOrder(timeline, {"pour ends: first 12.00 -> ", "second: tank set up: 60.0 L, 30.0 %",
                                          "pour ends: second 18.00 -> "});
  const json& poured = s.Snapshots().back();
  const float litres = poured["vehicles"][1]["fuelLevel"].get<float>();
  EXPECT_GT(litres, 18.0f);
  EXPECT_LT(litres, 30.0f);
}

// The game's closest vehicle is never a police car, so the help and the pour go to the
// car farther away; the pour holds the script, drawing no menu frames, and the menu
// is still open after it.
TEST(JerryCanStory, APourStartedWithTheMenuOpenFillsTheCarAndLeavesTheMenuOpen) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/jerry_can_pour_with_the_menu_open.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string timeline = s.Timeline();
  timeline_test::ExpectInOrder(timeline, {"help text (beep): \"Hold ~INPUT_CONTEXT~", "menu opened",
                                 "player plays weapon@w_sp_jerrycan / fire_intro", "pour ends: sultan ",
                                 "> tap NUMPAD0", "settings saved", "menu closed"});
  EXPECT_EQ(timeline.find("menu closed"), timeline.rfind("menu closed")) << "closed once, at the back\n" << timeline;
  EXPECT_EQ(timeline.find("menu opened"), timeline.rfind("menu opened")) << timeline;
  const json& before = s.Snapshots().front();
  const json& poured = s.Snapshots().at(1);
  ASSERT_EQ(poured["snapshot"], "poured");
  EXPECT_EQ(poured["vehicles"][1]["fuelLevel"], before["vehicles"][1]["fuelLevel"]) << "the police car's tank";
  EXPECT_GT(poured["vehicles"][0]["fuelLevel"].get<float>(), before["vehicles"][0]["fuelLevel"].get<float>());
}

}  // namespace

namespace {

// The help armed before Mod was switched off does not outlive it: switched on again with
// the context input held, the can put away and the player turned from the car, no pour
// starts (nor does one start with the menu open).
TEST(JerryCanPour, NoPourAfterSwitchingOnWithoutTheCanInHand) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/jerry_can_mod_off_and_on.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& snapshots = s.Snapshots();
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_TRUE(s.world().animations.empty());
  EXPECT_TRUE(s.Calls("RequestAnimDict").empty());
  EXPECT_EQ(snapshots[1]["vehicles"][0]["decorators"][Fraction], snapshots[0]["vehicles"][0]["decorators"][Fraction]);
  EXPECT_EQ(snapshots[1]["player"]["jerryCanAmmo"], Can);
}

// Within a slow tick of the help: the can put away, or the player turned from the car,
// and the input pressed. The pour tests both at its start, as the help does.
TEST(JerryCanPour, StartsOnlyWithTheCanInHandFacingTheVehicle) {
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned);
    sim::Sim s(CanScenario({{"fuelLevel", 60.0}}, {{"frameMs", FrameMs}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    while (!HelpShown(s)) s.RunFrames(1);
    if (turned) {
      ASSERT_TRUE(s.Apply({{"move", "player"}, {"heading", 180}}));
    } else {
      ASSERT_TRUE(s.Apply({{"weapon", "none"}}));
    }
    HoldAndPour(s);
    EXPECT_TRUE(Clips(s, "fire_intro").empty());
    EXPECT_FALSE(Played(s, "fire"));
    EXPECT_EQ(CanContent(s), Can);
  }
}

}  // namespace
