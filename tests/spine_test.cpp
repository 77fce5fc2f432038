// The script loop, the keyboard hook and the menu key, through the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config/settings.h"
#include "core/keyboard.h"
#include "fuel_support.h"

namespace {

using namespace fuel_test;

// A player sitting in a car with a running engine, so the bar is drawn every frame
// and fuel burns on every fuel tick.
json DrivingScenario(json steps, json extra = json::object()) {
  return CarScenario({{"engine", true}, {"fuelLevel", 60.0}, {"engineA", 1.0}, {"engineB", 1.0}}, std::move(steps),
                     std::move(extra));
}

// Fuel-bar rectangles drawn after the given tick count (two per frame while shown).
size_t BarRectsAfter(const sim::Sim& s, uint32_t after) {
  const auto rects = s.Calls("DrawRect");
  return static_cast<size_t>(std::count_if(rects.begin(), rects.end(),
                                           [&](const json& r) { return r["t"].get<uint32_t>() > after; }));
}

// The fractions the plug-in stored in the tank, in order.
std::vector<float> StoredFractions(const sim::Sim& s) {
  std::vector<float> fractions;
  for (const json& call : CallsWith(s, "DecorSetFloat", 1, "CC_fInfluenceDirectThreat")) {
    fractions.push_back(call["args"][2].get<float>());
  }
  return fractions;
}

TEST(MenuKey, ShortTapLeavesTheBarAndLongHoldTogglesItOnce) {
  struct Case {
    uint32_t holdMs;
    uint32_t frameMs;
    bool barShownAfter;
  };
  // 1 ms frames see the press to the millisecond: 150 ms is still a tap.
  const Case cases[] = {{100, 16, true}, {300, 16, false}, {4000, 16, false}, {150, 1, true}, {153, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("hold " + std::to_string(c.holdMs) + " ms, frames of " + std::to_string(c.frameMs) + " ms");
    sim::Sim s(DrivingScenario({{{"wait", 500}}, {{"tap", "F11"}, {"ms", c.holdMs}}, {{"wait", 1000}}},
                               {{"frameMs", c.frameMs}}));
    ASSERT_TRUE(s.Run()) << s.Error().value_or("");
    const uint32_t released = s.Now() - 1000;
    EXPECT_EQ(BarRectsAfter(s, released + 250) > 0, c.barShownAfter);
  }
}

TEST(MenuKey, HoldTogglesWhileTheKeyIsStillDown) {
  // Also when the whole hold lies in the last second before the tick count wraps.
  for (uint32_t startTick : {100000u, 4294966296u}) {
    SCOPED_TRACE(startTick);
    sim::Sim s(DrivingScenario({{{"wait", 500}}, {{"key", "F11"}, {"down", true}}, {{"wait", 400}}},
                               {{"startTick", startTick}}));
    ASSERT_TRUE(s.Run()) << s.Error().value_or("");
    EXPECT_EQ(BarRectsAfter(s, s.Now() - 150), 0u);
    EXPECT_EQ(Config.isBarDisplayed, 0);
  }
}

TEST(MenuKey, OtherMenuKeySettingIsWatched) {
  sim::Sim s(DrivingScenario({{{"wait", 500}}, {{"tap", "F5"}, {"ms", 400}}, {{"wait", 200}}},
                             {{"ini", "[GENERAL]\r\nmenuKey=5\r\n"}}));
  ASSERT_TRUE(s.Run()) << s.Error().value_or("");
  EXPECT_EQ(BarRectsAfter(s, s.Now() - 100), 0u);
}

TEST(MenuKey, LostKeyUpCountsAsHeldForFiveSeconds) {
  sim::Sim s(DrivingScenario({{{"wait", 500}}}));
  ASSERT_TRUE(s.Run());
  // One key-down of F11 and nothing after it: no auto-repeat, no key-up.
  s.SendKeyMessage(122, 1, 0x57, 0, 0, 0, 0);
  const uint32_t sent = s.Now();
  s.RunFor(300);
  EXPECT_EQ(Config.isBarDisplayed, 0) << "held past 150 ms toggles the bar";
  s.RunFor(4600);
  EXPECT_TRUE(IsKeyDown(122)) << s.Now() - sent << " ms after the key-down";
  s.RunFor(400);
  EXPECT_FALSE(IsKeyDown(122)) << s.Now() - sent << " ms after the key-down";
  EXPECT_EQ(Config.isBarDisplayed, 0) << "the hold fired once, the release opens nothing";
  // Pressed again after the key counted as released: another toggle.
  s.SendKeyMessage(122, 1, 0x57, 0, 0, 0, 0);
  s.RunFor(300);
  EXPECT_EQ(Config.isBarDisplayed, 1);
  EXPECT_FALSE(s.Error());
}

TEST(MenuKey, KeyIsIgnoredFor200MsAfterTheMenuReturns) {
  // A tap opens the menu; a second press 20 ms later is back (any F-key is), which
  // the page reads 150 ms after opening. The press is released within the 200 ms
  // after the menu returns, so it neither opens the menu again nor toggles the bar.
  sim::Sim s(DrivingScenario({{{"wait", 500}},
                              {{"tap", "F11"}, {"ms", 100}},
                              {{"wait", 20}},
                              {{"tap", "F11"}, {"ms", 230}},
                              {{"wait", 300}}}));
  ASSERT_TRUE(s.Run()) << s.Error().value_or("");
  EXPECT_EQ(Config.isBarDisplayed, 1);
  EXPECT_GT(BarRectsAfter(s, s.Now() - 100), 0u);
  EXPECT_TRUE(s.world().lastFrame.texts.empty()) << "the menu opened again";
}

TEST(Keyboard, CodesOf255AndAboveChangeNothing) {
  sim::Sim s(DrivingScenario({{{"wait", 200}}}));
  ASSERT_TRUE(s.Run());
  // 0x17A and 0x1007A are F11 (0x7A) in their low byte: the code is not cut to a byte.
  for (uint32_t key : {255u, 256u, 300u, 0x17Au, 0x1007Au, 0xFFFFFFFFu}) s.SendKeyMessage(key, 1, 0, 0, 0, 0, 0);
  s.RunFor(500);
  EXPECT_EQ(Config.isBarDisplayed, 1);
  EXPECT_FALSE(s.Error());
}

TEST(ScriptLoop, SwitchedOffRunsNoFuelTickAndDrawsNothing) {
  sim::Sim s(DrivingScenario({{{"wait", 2000}}}, {{"ini", "[GENERAL]\r\nisActive=0\r\n"}}));
  ASSERT_TRUE(s.Run()) << s.Error().value_or("");
  EXPECT_TRUE(s.Calls("PlayerPedId").empty());
  EXPECT_TRUE(s.Calls("DrawRect").empty());
  EXPECT_EQ(s.GameFuelLevel("car"), 60.0f);
}

TEST(ScriptLoop, FuelTicksEvery50MsOrMore) {
  // The tick runs on the first frame 50 ms or more after the last one: every fourth
  // frame of 16 ms (64 ms), every fifth of 10 ms (exactly 50 ms).
  const struct {
    uint32_t frameMs;
    uint32_t gapMs;
  } cases[] = {{16, 64}, {10, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameMs);
    sim::Sim s(DrivingScenario({{{"wait", 100 * c.gapMs}}}, {{"frameMs", c.frameMs}}));
    ASSERT_TRUE(s.Run());
    const auto ticks = s.Calls("PlayerPedId");
    ASSERT_GT(ticks.size(), 10u);
    for (size_t i = 1; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i]["t"].get<uint32_t>() - ticks[i - 1]["t"].get<uint32_t>(), c.gapMs);
    }
    EXPECT_NEAR(static_cast<double>(ticks.size()), 100.0, 2.0);
  }
}

TEST(ScriptLoop, FirstTickAndTicksAfterLongGapsBurnNothing) {
  // 16 ms frames: every tick but the first burns fuel.
  {
    sim::Sim s(DrivingScenario({{{"wait", 1000}}}));
    ASSERT_TRUE(s.Run());
    const auto fractions = StoredFractions(s);
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_EQ(fractions[0], fractions[1]) << "set-up, then the first tick with elapsed 0";
    EXPECT_LT(fractions.back(), fractions[1]);
  }
  // 101 ms frames: every gap is over 100 ms, so nothing ever burns.
  {
    sim::Sim s(DrivingScenario({{{"wait", 3000}}}, {{"frameMs", 101}}));
    ASSERT_TRUE(s.Run());
    const auto fractions = StoredFractions(s);
    ASSERT_GE(fractions.size(), 10u);
    EXPECT_TRUE(std::all_of(fractions.begin(), fractions.end(), [&](float f) { return f == fractions[0]; }));
  }
  // 100 ms frames: a gap of exactly 100 ms still counts.
  {
    sim::Sim s(DrivingScenario({{{"wait", 3000}}}, {{"frameMs", 100}}));
    ASSERT_TRUE(s.Run());
    const auto fractions = StoredFractions(s);
    EXPECT_LT(fractions.back(), fractions[1]);
  }
}

TEST(ScriptLoop, KeepsTickingAcrossTheClockWrap) {
  // Starts 1 s before the tick count wraps to 0 and drives 3 s across it.
  sim::Sim s(DrivingScenario({{{"wait", 3000}}}, {{"startTick", 4294966296u}}));
  ASSERT_TRUE(s.Run()) << s.Error().value_or("");
  const auto ticks = s.Calls("PlayerPedId");
  ASSERT_FALSE(ticks.empty());
  EXPECT_LT(ticks.back()["t"].get<uint32_t>(), 3000u) << "ticks go on after the wrap";
  // No key was pressed: the wrap must not make the menu key read as held.
  EXPECT_EQ(Config.isBarDisplayed, 1);
  EXPECT_EQ(s.world().lastFrame.rects.size(), 2u);
  // Fuel burns at the same rate as without the wrap: a drive of 3 s from an ordinary
  // start loses the same amount, within one tick's worth.
  sim::Sim plain(DrivingScenario({{{"wait", 3000}}}, {{"startTick", 100000}}));
  ASSERT_TRUE(plain.Run());
  const auto wrapped = StoredFractions(s);
  const auto ordinary = StoredFractions(plain);
  const float burnedWrapped = wrapped[1] - wrapped.back();
  const float burnedOrdinary = ordinary[1] - ordinary.back();
  EXPECT_NEAR(burnedWrapped, burnedOrdinary, burnedOrdinary * 0.05f);
  EXPECT_GT(burnedWrapped, 0.0f);
}

TEST(E12Scale, FollowsTheSeriesAcrossTheSettingsRanges) {
  const std::pair<int32_t, float> known[] = {
      {-12, 0.1f}, {-4, 0.47f}, {-3, 0.56f}, {-1, 0.82f}, {0, 1.0f},    {1, 1.2f},     {8, 4.7f},
      {11, 8.2f},  {12, 10.0f}, {13, 12.0f}, {23, 82.0f}, {24, 100.0f}, {25, 120.0f},
  };
  for (const auto& [step, value] : known) EXPECT_FLOAT_EQ(E12Scale(step), value) << "step " << step;
  for (int32_t step = -12; step < 25; ++step) EXPECT_LT(E12Scale(step), E12Scale(step + 1)) << "step " << step;
  // The power of ten is built by repeated single-precision multiplication.
  EXPECT_EQ(E12Scale(24), 100.0f);
  EXPECT_EQ(E12Scale(-3), 0.1f * 5.6f);
  EXPECT_EQ(E12Scale(-12), 0.1f);
}

}  // namespace
