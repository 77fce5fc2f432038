// The HUD: the fuel bar's rectangles, the help texts, and notifications in a slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "ui/hud.h"

namespace {

using namespace fuel_test;

// Positions and sizes are fractions of the screen, with x and y at the centre of the rectangle:
// the 16:9 background at x 0.085 and 0.14 wide runs from 0.085 - 0.07 = 0.015 to 0.155.
struct Rect {
  float x, y, width, height;
};

// One tank level on one screen shape, with the two rectangles expected for it. The flag low only
// selects the expected fill colour; it is not passed to the code under test.
struct BarCase {
  const char* name;
  float fraction;
  bool wide;  // 16:9, else 4:3
  bool low;
  Rect background;
  Rect fill;
};

// The bar's positions come out of float arithmetic, so they are compared within 1e-6 instead of
// exactly. Both rectangles go through here, and the label tells which one failed.
void ExpectRect(const sim::DrawnRect& drawn, const Rect& want, const char* which) {
  EXPECT_NEAR(drawn.x, want.x, 1e-6f) << which;
  EXPECT_NEAR(drawn.y, want.y, 1e-6f) << which;
  EXPECT_NEAR(drawn.width, want.width, 1e-6f) << which;
  EXPECT_NEAR(drawn.height, want.height, 1e-6f) << which;
}

TEST(FuelBar, TwoRectanglesFromTheLeftEdge) {
  const Rect wideBackground = {0.085f, 0.99f, 0.14f, 0.014f};
  // 4:3 widens both rectangles by (16/9) / (4/3); the left edge stays at 0.015.
  const Rect narrowBackground = {0.015f + 0.07f * 4 / 3, 0.99f, 0.14f * 4 / 3, 0.014f};
  // The fill is 0.14 x fraction wide and starts at the same left edge as the background, so its
  // centre moves with the level. At 0.1 it is 0.014 wide and centred at 0.015 + 0.007 = 0.022.
  const BarCase cases[] = {
      {"half on 16:9", 0.5f, true, false, wideBackground, {0.05f, 0.99f, 0.07f, 0.0084f}},
      {"half on 4:3", 0.5f, false, false, narrowBackground, {0.015f + 0.035f * 4 / 3, 0.99f, 0.07f * 4 / 3, 0.0084f}},
      {"full", 1.0f, true, false, wideBackground, {0.085f, 0.99f, 0.14f, 0.0084f}},
      {"low", 0.1f, true, true, wideBackground, {0.022f, 0.99f, 0.014f, 0.0084f}},
      {"empty", 0.0f, true, true, wideBackground, {0.015f, 0.99f, 0.0f, 0.0084f}},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    const json screen = c.wide ? json{{"width", 1920}, {"height", 1080}, {"aspect", 16.0 / 9.0}}
                               : json{{"width", 1440}, {"height", 1080}, {"aspect", 4.0 / 3.0}};
    // A default-capacity tank always shows its stored fraction.
    sim::Sim s(CarScenario({{"fuelLevel", 0.0}}, {{{"engine", "car"}, {"on", false}}, {{"wait", 100}}},
                           {{"screen", screen}}));
    ASSERT_TRUE(s.Run()) << *s.Error();
    // The slow tick takes the aspect factor from the screen and the low-fuel latch
    // from the tank.
    s.vehicle("car").decorators["CC_fInfluenceDirectThreat"] = c.fraction;
    // Without these frames, lastFrame would still show the tank as the scenario's steps left it.
    s.RunFor(700);
    ASSERT_FALSE(s.Error()) << *s.Error();

    const std::vector<sim::DrawnRect>& rects = s.world().lastFrame.rects;
    // An empty tank still draws its fill, with width 0, so the count is two at every level.
    ASSERT_EQ(rects.size(), 2u);
    // The order is checked too: the background comes first, so that the fill lies over it.
    ExpectRect(rects[0], c.background, "background");
    ExpectRect(rects[1], c.fill, "fill");
    EXPECT_EQ(std::vector<int>(rects[0].colour, rects[0].colour + 4), (std::vector<int>{0, 0, 0, 120}));
    const std::vector<int> fillColour = c.low ? std::vector<int>{230, 20, 20, 255} : std::vector<int>{200, 100, 10, 255};
    EXPECT_EQ(std::vector<int>(rects[1].colour, rects[1].colour + 4), fillColour);
  }
}

TEST(FuelBar, AbsentOnFootAndWhenSwitchedOff) {
  const struct {
    const char* name;
    json scenario;
  } cases[] = {
      {"on foot", {{"steps", {{{"wait", 1000}}}}}},
      {"switched off", CarScenario({}, {{{"wait", 1000}}}, {{"ini", "[BAR]\r\nisBarDisplayed=0\r\n"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s(c.scenario);
    ASSERT_TRUE(s.Run()) << *s.Error();
    // Calls covers the whole run, so a bar drawn in a single frame would already fail here.
    EXPECT_TRUE(s.Calls("DrawRect").empty());
  }
}

TEST(HelpTexts, JerryCanFirstWithTheBeepThenRefuel) {
  sim::Sim s(json{{"steps", json::array()}}, ProbeOptions());
  // The flags are set by hand and DrawHud is called directly, so no vehicle or jerry can is needed
  // to get both texts at once.
  OnScript(s, [] {
    Fuel.jerryCanHelpVisible = true;
    Fuel.refuelHelpVisible = true;
    DrawHud();
  });
  std::vector<std::string> texts;
  for (const json& call : s.Calls("AddTextComponentString")) texts.push_back(call["args"][0]);
  EXPECT_EQ(texts, (std::vector<std::string>{"Hold ~INPUT_CONTEXT~ to refuel with jerry can.",
                                             "Press ~INPUT_VEH_HANDBRAKE~ to refuel."}));
  const auto ends = s.Calls("EndHelpText");
  // The two calls differ only in the third argument, the beep: on for the jerry can text, off for
  // the refuel text.
  ASSERT_EQ(ends.size(), 2u);
  // Each for this frame only: 1 ms, not the -1 that lingers for seconds.
  EXPECT_EQ(ends[0]["args"], json::array({0, false, true, 1}));
  EXPECT_EQ(ends[1]["args"], json::array({0, false, false, 1}));
  EXPECT_EQ(s.Calls("BeginHelpText").size(), 2u);
}

TEST(Notifications, ReplaceTakesTheOldOneOffFirst) {
  sim::Sim s(json{{"steps", json::array()}}, ProbeOptions());
  // The slot holds the handle of the notification on show, and 0 stands for none.
  // ReplaceNotification updates it in place, so the same variable has to be passed to both calls.
  int32_t slot = 0;
  OnScript(s, [&] { ReplaceNotification(slot, "first"); });
  EXPECT_TRUE(s.Calls("RemoveNotification").empty()) << "an empty slot removes nothing";
  ASSERT_EQ(s.world().notifications.size(), 1u);
  const int32_t first = s.world().notifications[0].handle;
  EXPECT_EQ(slot, first);

  OnScript(s, [&] { ReplaceNotification(slot, "second"); });
  const auto removed = s.Calls("RemoveNotification");
  ASSERT_EQ(removed.size(), 1u);
  // The handle removed must be the one saved before the second call, since the slot has been
  // overwritten by now.
  EXPECT_EQ(removed[0]["args"][0], first);
  ASSERT_EQ(s.world().notifications.size(), 1u);
  EXPECT_EQ(s.world().notifications[0].text, "second");
  EXPECT_EQ(slot, s.world().notifications[0].handle);
  EXPECT_NE(slot, first);
}

}  // namespace

namespace {

// A help text of 149 bytes (two texts of the settings file's 63 around the input) goes to
// the game in pieces of at most 99 bytes under the entry that takes several, cut before a
// two-byte character that straddles byte 99, and the game shows it whole.
TEST(HelpTexts, ALongTextGoesInPiecesOfAtMost99Bytes) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/settings_long_help_texts.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string whole = Config.refuelHelpText;
  ASSERT_EQ(whole.size(), 149u);
  EXPECT_EQ(s.world().lastFrame.helpText, whole);

  // Frame() is one past the last frame that ran. The help text is sent again in each frame it
  // shows, so pieces from more than one frame would not join up to a single text.
  const uint32_t frame = s.Frame() - 1;
  std::vector<std::string> pieces;
  std::vector<std::string> entries;
  for (const json& line : s.Trace()) {
    // Trace lines without an operation are passed over before their other keys are read.
    if (!line.contains("op") || line["f"] != frame) continue;
    if (line["op"] == "BeginHelpText") entries.push_back(line["args"][0]);
    if (line["op"] == "AddTextComponentString") pieces.push_back(line["args"][0]);
  }
  // One entry for both pieces: they are added to the same help text, not shown as two.
  EXPECT_EQ(entries, std::vector<std::string>{"CELL_EMAIL_BCON"});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].size(), 98u) << "the character at bytes 98 and 99 goes whole into the second";
  // The second piece carries the remaining 149 - 98 = 51 bytes, and joining the two shows that
  // nothing is lost or repeated at the cut.
  EXPECT_EQ(pieces[0] + pieces[1], whole);
}

}  // namespace
