// The game operations layer's argument and result encoding, against the headless
// host's game, which refuses a 32-bit argument whose high half is not zero and fills
// the unused bytes of a returned vector with a pattern.
#include <gtest/gtest.h>

#include <cmath>

#include "fuel_support.h"
#include "game/game_ops.h"
#include "platform/host.h"
#include "run/sim.h"

namespace {

using nlohmann::json;

GameVector position;
GameVector forward;
float road = 0.0f;
int32_t width = 0;
int32_t height = 0;

// A plug-in of the test's own: one round of calls, then idle frames.
void EncodingScript() {
  const GameHandle ped = PlayerPedId();
  position = GetEntityCoords(ped, false);
  forward = GetEntityForwardVector(ped);
  TaskPlayAnim(ped, "weapon@w_sp_jerrycan", "fire", 8.0f, 0.0f, -1, 16, 0.0f, false, false, false);
  SetTextScale(0.0f, 0.35f);
  road = TravelDistanceBetweenPoints(0.0f, 0.0f, 0.0f, -30.0f, 40.0f, 0.0f);
  GetScreenResolution(&width, &height);
  for (;;) scriptWait(0);
}

bool EncodingEntry(ModuleHandle module, uint32_t reason) {
  if (reason == 1) scriptRegister(module, EncodingScript);
  if (reason == 0) scriptUnregister(module);
  return true;
}

TEST(GameOps, ArgumentsAndResultsTravelAsTheGameReadsThem) {
  sim::SimOptions options;
  options.plugin = {[] {}, EncodingEntry};
  sim::Sim s(json{{"player", {{"pos", {1.5, -2.25, 3.0}}, {"heading", 90.0}}},
                  {"roadFactor", 2.0},
                  {"screen", {{"width", 1280}, {"height", 720}}},
                  {"steps", json::array({{{"wait", 100}}})}},
             options);
  ASSERT_TRUE(s.Run()) << s.Error().value_or("");

  // Vectors are read with the 8-byte stride, past the game's padding.
  EXPECT_EQ(position.x, 1.5f);
  EXPECT_EQ(position.y, -2.25f);
  EXPECT_EQ(position.z, 3.0f);
  EXPECT_NEAR(std::hypot(forward.x, forward.y), 1.0f, 1e-5f);
  EXPECT_EQ(forward.z, 0.0f);

  // 8.0 and 0.0 as their bit patterns, -1 in the low half only: the game took them.
  const auto anims = s.Calls("TaskPlayAnim");
  ASSERT_EQ(anims.size(), 1u);
  EXPECT_EQ(anims[0]["args"][3], 8.0);
  EXPECT_EQ(anims[0]["args"][4], 0.0);
  EXPECT_EQ(anims[0]["args"][5], -1);
  EXPECT_EQ(anims[0]["args"][1], "weapon@w_sp_jerrycan");
  EXPECT_EQ(s.Calls("SetTextScale")[0]["args"][1].get<float>(), 0.35f);

  EXPECT_FLOAT_EQ(road, 100.0f);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
}

// The operations whose game reads one argument more than the layer is given: the
// trailing argument goes out as 0, and the game checks every count.
void TrailingArgumentScript() {
  SetPedAmmo(PlayerPedId(), JerryCanWeaponHash, 20);
  SetTextEntry("STRING");
  AddTextComponentString("x");
  DrawText(0.5f, 0.5f);
  DrawRect(0.5f, 0.5f, 0.1f, 0.1f, 1, 2, 3, 4);
  for (;;) scriptWait(0);
}

bool TrailingArgumentEntry(ModuleHandle module, uint32_t reason) {
  if (reason == 1) scriptRegister(module, TrailingArgumentScript);
  return true;
}

TEST(GameOps, TrailingArgumentsArePushedAsZero) {
  sim::SimOptions options;
  options.plugin = {[] {}, TrailingArgumentEntry};
  sim::Sim s(json{{"steps", json::array({{{"wait", 50}}})}}, options);
  ASSERT_TRUE(s.Run()) << s.Error().value_or("");
  struct Case {
    const char* op;
    size_t count;
  };
  for (const Case& c : {Case{"SetPedAmmo", 4}, Case{"DrawText", 3}, Case{"DrawRect", 9}}) {
    const auto calls = s.Calls(c.op);
    ASSERT_EQ(calls.size(), 1u) << c.op;
    ASSERT_EQ(calls[0]["args"].size(), c.count) << c.op;
    EXPECT_EQ(calls[0]["args"].back(), calls[0]["args"].back().is_boolean() ? json(false) : json(0)) << c.op;
  }
}

// The callers of DecorExistOn take only 1 as present: a game answering another
// non-zero value makes the fuel tick set the tank up again on every tick.
TEST(GameOps, DecorExistOnOtherThanOneCountsAsAbsent) {
  for (const int32_t answer : {1, 2}) {
    SCOPED_TRACE(answer);
    sim::Sim s(fuel_test::CarScenario({{"engine", true}}));
    s.world().decorExistTrue = answer;
    ASSERT_TRUE(s.Run());
    s.RunFor(1000);
    ASSERT_FALSE(s.Error()) << *s.Error();
    // Every look at the state decorator that reads absent sets the tank up again (the
    // fuel tick's and the slow tick's alike).
    const size_t looks = fuel_test::CallsWith(s, "DecorExistOn", 1, "CC_iState").size();
    const size_t setUps = fuel_test::CallsWith(s, "DecorSetInt", 1, "CC_iState").size();
    EXPECT_GT(looks, 15u);
    EXPECT_EQ(setUps, answer == 1 ? 1u : looks);
  }
}

}  // namespace
