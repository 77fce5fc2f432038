// The in-game menu through the headless host: opening, drawing, navigation and its
// timing, value steps and their texts, saving on back, the pages' reactions, and the
// station commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_file.h"
#include "core/loop.h"
#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "timeline_support.h"
#include "stations/station_table.h"
#include "test_files.h"
#include "ui/menu.h"
#include "ui/menu_items.h"

namespace {

namespace fs = std::filesystem;
using namespace fuel_test;

constexpr const char* MainTitle = "Tankora v1.0";
constexpr const char* NotSaved = "Settings could not be saved to DrelinTankora.ini.";

// The player sits in a car with a running engine, so the fuel tick and the bar run.
json MenuScenario(json extra = json::object()) {
  return CarScenario({{"engine", true}, {"fuelLevel", 60.0}, {"pos", {300, 0, 0}}}, json::array(), std::move(extra));
}

// Runs the scenario's own steps (getting into the car) first.
// For the long runs of the timing tests, which read the game's state, not the trace.
sim::SimOptions Untraced() {
  sim::SimOptions options;
  options.keepTrace = false;
  return options;
}

void Step(sim::Sim& s, json step) {
  if (s.StepsLeft() > 0) {
    ASSERT_TRUE(s.Run()) << s.Error().value_or("");
  }
  ASSERT_TRUE(s.Apply(step)) << s.Error().value_or("");
}
void Wait(sim::Sim& s, uint32_t ms) { Step(s, {{"wait", ms}}); }
void Key(sim::Sim& s, const char* key, bool down) { Step(s, {{"key", key}, {"down", down}}); }
// A tap shorter than any row's step pause but the fastest, then time for the page to
// read input again.
void Tap(sim::Sim& s, const char* key) {
  Step(s, {{"tap", key}, {"ms", 30}});
  Wait(s, 170);
}

// Opens the menu with a tap of F11 and waits out the page's opening pause.
void Open(sim::Sim& s) {
  Wait(s, 100);
  Tap(s, "F11");
  Wait(s, 100);
}

// What the last frame shows of the menu.
struct MenuScreen {
  std::optional<std::string> title;
  std::vector<std::pair<std::string, std::string>> rows;  // label, value
  std::string selected;
  std::vector<std::string> panel;
};

bool IsBlack(const int32_t (&c)[4]) { return c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 255; }

// A row's label stands at its left, its value (when it has one: an empty text is not
// drawn) further right on the same line.
MenuScreen Screen(const sim::Sim& s) {
  MenuScreen screen;
  const auto& texts = s.world().lastFrame.texts;
  const float w = static_cast<float>(s.world().screenWidth);
  constexpr float ValueColumn = 100.0f;  // pixels: labels left of it, values right
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto& t = texts[i];
    const bool hasValue = i + 1 < texts.size() && texts[i + 1].y == t.y && texts[i + 1].x * w > ValueColumn &&
                          texts[i + 1].x * w < 240.0f;
    if (t.state.font == 1) {
      screen.title = t.text;
      if (hasValue) ++i;
    } else if (t.x * w > 240.0f) {
      screen.panel.push_back(t.text);
    } else {
      screen.rows.emplace_back(t.text, hasValue ? texts[i + 1].text : std::string());
      if (IsBlack(t.state.colour)) screen.selected = t.text;
      if (hasValue) ++i;
    }
  }
  return screen;
}

std::string ValueOf(const sim::Sim& s, const std::string& label) {
  for (const auto& [l, v] : Screen(s).rows)
    if (l == label) return v;
  return "<no row " + label + ">";
}

// Moves the selection down to the row with the label.
void Select(sim::Sim& s, const std::string& label) {
  for (int i = 0; i < 8 && Screen(s).selected != label; ++i) Tap(s, "NUMPAD2");
  ASSERT_EQ(Screen(s).selected, label);
}

// Opens the menu and enters the sub-page behind the main page's row.
void OpenPage(sim::Sim& s, const std::string& mainRow) {
  Open(s);
  Select(s, mainRow);
  Tap(s, "NUMPAD5");
  Wait(s, 100);
}

size_t SoundsAfter(const sim::Sim& s, uint32_t t) {
  return static_cast<size_t>(std::count_if(s.world().sounds.begin(), s.world().sounds.end(),
                                           [&](const sim::Sound& sound) { return sound.t >= t; }));
}

// Holds the key for ms; the times of the navigation sounds since it went down.
std::vector<uint32_t> SoundTimesWhileHeld(sim::Sim& s, const char* key, uint32_t ms) {
  Key(s, key, true);
  const uint32_t pressed = s.Now();
  Wait(s, ms);
  std::vector<uint32_t> times;
  for (const sim::Sound& sound : s.world().sounds)
    if (sound.t >= pressed) times.push_back(sound.t - pressed);
  return times;
}

// Every gap between two of the times.
std::vector<uint32_t> Gaps(const std::vector<uint32_t>& times) {
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  return gaps;
}

std::vector<std::string> Feed(const sim::Sim& s) {
  std::vector<std::string> out;
  for (const auto& n : s.world().notifications) out.push_back(n.text);
  return out;
}

// ---- value texts ----

struct TextCase {
  MenuKind kind;
  int32_t value;
  const char* text;
};

TEST(MenuValueText, EveryKindAndTheSpecialFallback) {
  const TextCase cases[] = {
      {MenuKind::Plain, -5, "-5"},           {MenuKind::Plain, 1000, "1000"},
      {MenuKind::Bool, 0, "[OFF]"},          {MenuKind::Bool, 1, "[ON]"},
      {MenuKind::Bool, 2, "SPECIAL"},        {MenuKind::Bool, -1, "SPECIAL"},
      {MenuKind::FunctionKey, 9, "F9"},      {MenuKind::FunctionKey, 12, "F12"},
      {MenuKind::Blips, 0, "[OFF]"},         {MenuKind::Blips, 1, "[ON]"},
      {MenuKind::Blips, 2, "[AUTO]"},        {MenuKind::Blips, 3, "SPECIAL"},
      {MenuKind::Blips, -1, "SPECIAL"},      {MenuKind::RefuelTrigger, 0, "[AUTO]"},
      {MenuKind::RefuelTrigger, 1, "[ONCE]"}, {MenuKind::RefuelTrigger, 2, "[HOLD]"},
      {MenuKind::RefuelTrigger, 3, "SPECIAL"}, {MenuKind::RefuelTrigger, -1, "SPECIAL"},
      {MenuKind::E12, 1, "1.2"},             {MenuKind::Minutes, -3, "0.56min"},
      {MenuKind::Minutes, 10, "6.8min"},     {MenuKind::Minutes, 24, "100min"},
      {MenuKind::Price, -12, "0.1 $/l"},     {MenuKind::Price, 0, "1 $/l"},
      {MenuKind::Price, 24, "100 $/l"},      {MenuKind::TenSeconds, 0, "[OFF]"},
      {MenuKind::TenSeconds, 3, "30s"},      {MenuKind::TenSeconds, 12, "120s"},
      {MenuKind::Nothing, 1, ""},
  };
  ResetSettings();
  for (const TextCase& c : cases) {
    Config.barX = c.value;
    const MenuItem item = {"row", c.kind, &Settings::barX, 0, 1, 1, 0};
    EXPECT_EQ(ItemValueText(item), c.text) << "kind " << static_cast<int>(c.kind) << ", value " << c.value;
  }
  // An action row shows nothing whatever the scratch integer holds.
  MenuScratch = 7;
  EXPECT_EQ(ItemValueText({"row", MenuKind::Nothing, nullptr, 0, 1, 1, 0}), "");
  MenuScratch = 0;
}

// The text of E12[r] x 10^q written out by hand: the mantissa's two digits with the
// point moved, no trailing zeros after it.
std::string ExpectedE12Text(int32_t n) {
  static const char* const digits[12] = {"10", "12", "15", "18", "22", "27", "33", "39", "47", "56", "68", "82"};
  const int32_t q = n >= 0 ? n / 12 : -((-n + 11) / 12);
  const std::string d = digits[n - q * 12];
  std::string text;
  if (q >= 1) {
    text = d + std::string(static_cast<size_t>(q - 1), '0');
  } else {
    text = q == 0 ? d.substr(0, 1) + "." + d.substr(1) : "0." + std::string(static_cast<size_t>(-q - 1), '0') + d;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// The single-precision value the plug-in computes with, correctly rounded to six
// decimals, trailing zeros and a bare point removed.
std::string SixDecimalsOf(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::fixed, 6);
  std::string text(buffer, result.ptr);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// A page frame must not allocate: a value text of at most 15 bytes stays inside its
// std::string, whatever a hand-edited file put into the setting.
TEST(MenuValueText, EveryTextFitsWithoutTheHeap) {
  const MenuKind kinds[] = {MenuKind::Plain,  MenuKind::Bool,  MenuKind::FunctionKey,   MenuKind::Blips,
                            MenuKind::E12,    MenuKind::Minutes, MenuKind::Price,       MenuKind::RefuelTrigger,
                            MenuKind::TenSeconds, MenuKind::Nothing};
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -13, -12, -1, 0, 1, 12, 23, 24, 25, INT32_MAX};
  ResetSettings();
  for (const MenuKind kind : kinds) {
    for (const int32_t value : values) {
      Config.barX = value;
      const MenuItem item = {"row", kind, &Settings::barX, 0, 1, 1, 0};
      EXPECT_LE(ItemValueText(item).size(), 15u) << "kind " << static_cast<int>(kind) << ", value " << value;
    }
  }
}

TEST(MenuValueText, E12TextsHideTheSinglePrecisionNoiseOverTheMenusRange) {
  for (int32_t n = -12; n <= 24; ++n) {
    EXPECT_EQ(FormatE12Text(n), ExpectedE12Text(n)) << "index " << n;
    EXPECT_EQ(FormatE12Text(n), SixDecimalsOf(E12Scale(n))) << "index " << n;
  }
  // No row holds a step past that range.
  EXPECT_EQ(FormatE12Text(-13), "SPECIAL");
  EXPECT_EQ(FormatE12Text(25), "SPECIAL");
}

// ---- opening and drawing ----

TEST(MenuOpening, OpensOnATapNotOnAHold) {
  sim::Sim s(MenuScenario());
  Wait(s, 100);
  Step(s, {{"tap", "F11"}, {"ms", 300}});
  Wait(s, 300);
  EXPECT_FALSE(Screen(s).title) << "a hold toggles the bar and opens nothing";
  Tap(s, "F11");
  EXPECT_EQ(Screen(s).title, MainTitle);
  EXPECT_EQ(Screen(s).selected, "Mod");
  EXPECT_TRUE(Loop.menuOpen);
}

TEST(MenuOpening, InputHeldWhenAPageOpensWaits150Ms) {
  sim::Sim s(MenuScenario({{"frameMs", 10}}));
  Wait(s, 100);
  Key(s, "NUMPAD2", true);
  Step(s, {{"tap", "F11"}, {"ms", 50}});
  Wait(s, 10);  // the frame that sees the release opens the page
  ASSERT_EQ(Screen(s).title, MainTitle);
  Wait(s, 140);
  EXPECT_EQ(Screen(s).selected, "Mod") << "140 ms after opening";
  Wait(s, 20);
  EXPECT_EQ(Screen(s).selected, "Menu Key") << "160 ms after opening";
}

TEST(MenuDrawing, RowsPanelAndScalesFollowTheScreenHeight) {
  for (const int32_t height : {900, 1080}) {
    SCOPED_TRACE(height);
    sim::Sim s(MenuScenario({{"screen", {{"width", 1600}, {"height", height}}}}));
    Open(s);
    const float w = 1600.0f;
    const float h = static_cast<float>(height);
    const auto& texts = s.world().lastFrame.texts;
    // Title, eight rows (four with a value) and the one line of the selected "Mod" row's
    // panel that has a text: an empty text shows nothing and is not drawn.
    ASSERT_EQ(texts.size(), 1u + 8u + 4u + 1u);
    EXPECT_EQ(texts[0].text, MainTitle);
    EXPECT_FLOAT_EQ(texts[0].state.scale, 0.7f * 900.0f / h);
    EXPECT_FLOAT_EQ(texts[0].x, 15.0f / w);
    EXPECT_FLOAT_EQ(texts[0].y, 12.0f / h + 0.06f * 45.5f / h);
    EXPECT_FLOAT_EQ(texts[1].state.scale, 0.37f * 900.0f / h) << "the selected row";
    EXPECT_FLOAT_EQ(texts[3].state.scale, 0.35f * 900.0f / h);
    EXPECT_FLOAT_EQ(texts[4].x, 165.0f / w) << "the value column";
    EXPECT_FLOAT_EQ(texts[4].y, (60.0f + 32.725f) / h + 0.06f * 29.75f / h);
    EXPECT_EQ(texts[4].text, "F11");
    EXPECT_EQ(texts[13].text, "Enable/Disable the entire mod.");
    for (const auto& t : texts) EXPECT_FALSE(t.text.empty());

    // Rectangles: title, rows, the fuel bar's two (drawn by the frame step), panel.
    const auto& rects = s.world().lastFrame.rects;
    ASSERT_EQ(rects.size(), 1u + 8u + 2u + 5u);
    const auto expectRect = [&](const sim::DrawnRect& r, float left, float top, float width, float rowHeight,
                                std::array<int32_t, 4> colour) {
      EXPECT_FLOAT_EQ(r.x, left / w + 0.5f * width / w);
      EXPECT_FLOAT_EQ(r.y, top / h + 0.5f * rowHeight / h);
      EXPECT_FLOAT_EQ(r.width, width / w);
      EXPECT_FLOAT_EQ(r.height, rowHeight / h);
      EXPECT_EQ((std::array<int32_t, 4>{r.colour[0], r.colour[1], r.colour[2], r.colour[3]}), colour);
    };
    expectRect(rects[0], 5, 12, 230, 45.5f, {0, 0, 0, 255});
    expectRect(rects[1], 5, 60, 230, 29.75f, {235, 235, 235, 255});
    expectRect(rects[8], 5, 60 + 7 * 32.725f, 230, 29.75f, {80, 80, 80, 235});
    expectRect(rects[11], 240, 60, 500, 22.75f, {0, 0, 0, 160});
    expectRect(rects[15], 240, 60 + 4 * 22.75f, 500, 22.75f, {0, 0, 0, 160});
  }
}

TEST(MenuDrawing, EachTextIsOneFullTextCommandAndTheScreenIsReadOncePerFrame) {
  sim::Sim s(MenuScenario());
  Open(s);
  const uint32_t frame = s.Frame() - 1;
  // The text commands of the frame: each drawn text sets the whole text state first,
  // since another script may change it between two of ours.
  const std::vector<std::string> command = {"SetTextFont",       "SetTextScale", "SetTextColour",
                                            "SetTextCentre",     "SetTextDropShadow", "SetTextEdge",
                                            "SetTextEntry",      "AddTextComponentString", "DrawText"};
  std::vector<std::string> ops;
  size_t resolutions = 0;
  for (const json& line : s.Trace()) {
    if (!line.contains("op") || line["f"] != frame) continue;
    const std::string op = line["op"];
    if (op == "GetScreenResolution") ++resolutions;
    if (std::find(command.begin(), command.end(), op) != command.end()) ops.push_back(op);
  }
  EXPECT_EQ(resolutions, 1u);
  ASSERT_EQ(ops.size(), s.world().lastFrame.texts.size() * command.size());
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i], command[i % command.size()]) << "command " << i;
  // The 19 controls, in order, in every page frame: 200 too, so that Esc, back in the
  // menu, does not open the game's pause menu; then the game's own on the menu's keys.
  EXPECT_EQ(s.world().lastFrame.disabledControls,
            (std::vector<int32_t>{21,  114, 73,  199, 200, 24,  257, 263, 264, 140, 141, 142, 80,  27,  85,  119,
                                  19,  74,  48,  288, 289, 170, 166, 318, 327, 167, 168, 169, 56,  57,  344, 108,
                                  124, 110, 112, 126, 128, 107, 109, 123, 125, 111, 127}));
}

TEST(MenuDrawing, PanelOnlyForRowsWithADescription) {
  sim::Sim s(MenuScenario());
  OpenPage(s, "Fuel Indicator");
  ASSERT_EQ(Screen(s).title, "Fuel Indicator");
  EXPECT_EQ(Screen(s).panel.size(), 3u) << "Share Data: the lines with a text";
  EXPECT_EQ(s.world().lastFrame.rects.size(), 1u + 6u + 2u + 5u) << "and the panel's five rectangles";
  Select(s, "Bar Pos X");
  EXPECT_TRUE(Screen(s).panel.empty());
  EXPECT_EQ(s.world().lastFrame.rects.size(), 1u + 6u + 2u) << "title, rows and the fuel bar";
}

// ---- navigation ----

TEST(MenuNavigation, UpAndDownWrapAndBothTogetherStay) {
  sim::Sim s(MenuScenario());
  Open(s);
  Tap(s, "NUMPAD8");
  EXPECT_EQ(Screen(s).selected, "Fuel Stations") << "up from row 0";
  Tap(s, "NUMPAD2");
  EXPECT_EQ(Screen(s).selected, "Mod") << "down from the last row";
  Key(s, "NUMPAD8", true);
  Key(s, "NUMPAD2", true);
  const uint32_t pressed = s.Now();
  Wait(s, 100);
  EXPECT_EQ(Screen(s).selected, "Mod");
  EXPECT_EQ(SoundsAfter(s, pressed), 2u) << "one sound for each move";
}

TEST(MenuNavigation, HoldingMovesARowEvery150Ms) {
  sim::Sim s(MenuScenario({{"frameMs", 10}}), Untraced());
  Open(s);
  const auto times = SoundTimesWhileHeld(s, "NUMPAD2", 1000);
  EXPECT_EQ(Gaps(times), std::vector<uint32_t>(6, 150u));
  EXPECT_EQ(Screen(s).selected, "Fuel Stations") << "seven moves";
}

TEST(MenuNavigation, GameControlsWorkAsTheNumPad) {
  sim::Sim s(MenuScenario());
  Open(s);
  Step(s, {{"press", 173}});
  Wait(s, 100);
  EXPECT_EQ(Screen(s).selected, "Menu Key");
  Step(s, {{"press", 175}, {"ms", 50}});
  Wait(s, 100);
  EXPECT_EQ(ValueOf(s, "Menu Key"), "F12");
  Step(s, {{"press", 174}, {"ms", 50}});
  Wait(s, 100);
  EXPECT_EQ(ValueOf(s, "Menu Key"), "F11");
  Step(s, {{"press", 172}});
  Wait(s, 100);
  EXPECT_EQ(Screen(s).selected, "Mod");
  Select(s, "Realism");
  Step(s, {{"press", 201}});
  Wait(s, 100);
  EXPECT_EQ(Screen(s).title, "Realism");
  Step(s, {{"press", 202}});
  Wait(s, 100);
  EXPECT_EQ(Screen(s).title, MainTitle);
  Step(s, {{"press", 202}});
  Wait(s, 100);
  EXPECT_FALSE(Screen(s).title);
}

TEST(MenuNavigation, AnyFunctionKeyGoesBackAndABackStillHeldClosesTheMenu) {
  {
    sim::Sim s(MenuScenario());
    OpenPage(s, "Realism");
    ASSERT_EQ(Screen(s).title, "Realism");
    Tap(s, "F3");
    EXPECT_EQ(Screen(s).title, MainTitle) << "a short back leaves one page";
    Wait(s, 300);
    EXPECT_EQ(Screen(s).title, MainTitle);
  }
  {
    sim::Sim s(MenuScenario());
    OpenPage(s, "Low Fuel Behavior");
    ASSERT_EQ(Screen(s).title, "Low fuel");
    Step(s, {{"tap", "NUMPAD0"}, {"ms", 200}});
    Wait(s, 100);
    EXPECT_FALSE(Screen(s).title) << "still held 150 ms after the sub-page returned";
    EXPECT_FALSE(Loop.menuOpen);
  }
}

TEST(MenuNavigation, EachPageKeepsItsRowUntilTheNextLoad) {
  sim::Sim s(MenuScenario());
  Open(s);
  Select(s, "Fuel Time");
  Tap(s, "NUMPAD0");
  ASSERT_FALSE(Screen(s).title);
  Wait(s, 300);
  Open(s);
  EXPECT_EQ(Screen(s).selected, "Fuel Time");
  sim::Sim fresh(MenuScenario());
  Open(fresh);
  EXPECT_EQ(Screen(fresh).selected, "Mod");
}

TEST(MenuNavigation, ANewMenuKeyOpensTheMenuOnceItHasClosed) {
  sim::Sim s(MenuScenario());
  Open(s);
  Select(s, "Menu Key");
  for (int i = 0; i < 6; ++i) Tap(s, "NUMPAD4");
  ASSERT_EQ(ValueOf(s, "Menu Key"), "F5");
  Tap(s, "F5");
  ASSERT_FALSE(Screen(s).title) << "inside the menu every F-key is back";
  Wait(s, 300);
  Tap(s, "F11");
  EXPECT_FALSE(Screen(s).title);
  Wait(s, 300);
  Tap(s, "F5");
  EXPECT_EQ(Screen(s).title, MainTitle);
}

TEST(MenuNavigation, APageOpenedJustBeforeTheTickCountWrapsStillReadsInput) {
  // The page's pause ends 150 ms after it began. Started at 16 neighbouring ticks, at
  // least one run has that end fall after the last frame before the wrap, where a
  // comparison with the wrapped sum would wait for the count to come round again.
  constexpr uint64_t Wrap = uint64_t{1} << 32;
  bool isCovered = false;
  for (uint32_t k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    const uint32_t start = static_cast<uint32_t>(Wrap - 300 - k);
    sim::Sim s(MenuScenario({{"startTick", start}}), Untraced());
    Open(s);
    // The timeline's stamp, seconds and milliseconds since the start.
    const std::string timeline = s.Timeline();
    const size_t at = timeline.find("] menu opened");
    ASSERT_NE(at, std::string::npos) << timeline;
    const size_t stamp = timeline.rfind('[', at);
    const std::string seconds = timeline.substr(stamp + 1, at - stamp - 1);
    const uint64_t opened = start + static_cast<uint64_t>(std::lround(std::stod(seconds) * 1000.0));
    uint64_t lastBeforeWrap = opened;
    while (lastBeforeWrap + 16 < Wrap) lastBeforeWrap += 16;
    if (opened + 150 > lastBeforeWrap && opened + 150 < Wrap) isCovered = true;
    Tap(s, "NUMPAD0");
    EXPECT_FALSE(Screen(s).title);
    const auto& disabled = s.world().lastFrame.disabledControls;
    EXPECT_EQ(std::find(disabled.begin(), disabled.end(), 21), disabled.end()) << "the page's disables end with it";
  }
  EXPECT_TRUE(isCovered);
}

// ---- value steps ----

TEST(MenuSteps, WrapAtTheBoundsAndRightWinsOverLeft) {
  sim::Sim s(MenuScenario({{"ini", "[GENERAL]\r\nfuelTime=24\r\nshowBlips=0\r\n"}}));
  Open(s);
  Select(s, "Fuel Time");
  EXPECT_EQ(ValueOf(s, "Fuel Time"), "100min");
  Tap(s, "NUMPAD6");
  EXPECT_EQ(ValueOf(s, "Fuel Time"), "0.56min") << "right at max";
  Tap(s, "NUMPAD4");
  EXPECT_EQ(ValueOf(s, "Fuel Time"), "100min") << "left at min";
  Select(s, "Blips on Map");
  Tap(s, "NUMPAD4");
  EXPECT_EQ(ValueOf(s, "Blips on Map"), "[AUTO]");
  Key(s, "NUMPAD4", true);
  Key(s, "NUMPAD6", true);
  Wait(s, 100);
  EXPECT_EQ(ValueOf(s, "Blips on Map"), "[OFF]") << "right and left together step right";
}

TEST(MenuSteps, AValueOutOfItsBoundsStepsFromWhereItStands) {
  // barH 80 is a valid setting, but the menu's row ends at 50.
  sim::Sim s(MenuScenario({{"ini", "[BAR]\r\nbarH=80\r\n"}}));
  OpenPage(s, "Fuel Indicator");
  Select(s, "Bar Height");
  Tap(s, "NUMPAD4");
  EXPECT_EQ(ValueOf(s, "Bar Height"), "79");
  Tap(s, "NUMPAD6");
  EXPECT_EQ(ValueOf(s, "Bar Height"), "0") << "right from above max gives min";
}

struct RateCase {
  const char* page;  // main row that opens it, or none for the main page
  const char* row;
  uint32_t frameMs;
  uint32_t gapMs;
};

TEST(MenuSteps, HeldStepsFollowTheRowsRateButNeverTwiceAFrame) {
  const RateCase cases[] = {
      {nullptr, "Mod", 10, 200},
      {nullptr, "Fuel Time", 10, 100},
      {"Fuel Indicator", "Bar Pos X", 10, 20},
      {"Fuel Indicator", "Bar Pos X", 50, 50},
      {"Fuel Indicator", "Bar Height", 10, 50},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(std::string(c.row) + ", frames of " + std::to_string(c.frameMs) + " ms");
    sim::Sim s(MenuScenario({{"frameMs", c.frameMs}}), Untraced());
    if (c.page) OpenPage(s, c.page); else Open(s);
    Select(s, c.row);
    Wait(s, 200);
    const auto gaps = Gaps(SoundTimesWhileHeld(s, "NUMPAD6", 700));
    ASSERT_GE(gaps.size(), 3u);
    EXPECT_EQ(gaps, std::vector<uint32_t>(gaps.size(), c.gapMs));
  }
}

TEST(MenuSteps, ActionRowsStepTheScratchAndWaitASecond) {
  sim::Sim s(MenuScenario({{"frameMs", 10}}), Untraced());
  Open(s);
  Select(s, "Realism");
  Wait(s, 200);
  const Settings before = Config;
  EXPECT_EQ(SoundTimesWhileHeld(s, "NUMPAD6", 2500), (std::vector<uint32_t>{0, 1000, 2000}));
  EXPECT_EQ(ValueOf(s, "Realism"), "");
  EXPECT_EQ(Config.isActive, before.isActive);
  EXPECT_EQ(Config.fuelTime, before.fuelTime);
  EXPECT_EQ(Screen(s).title, MainTitle);
}

// ---- back and saving ----

TEST(MenuSaving, AStepAndBackInOneInputStepSaveTheNewValue) {
  sim::Sim s(MenuScenario());
  Open(s);
  Select(s, "Fuel Time");
  Key(s, "NUMPAD6", true);
  Key(s, "NUMPAD0", true);
  Wait(s, 50);
  EXPECT_FALSE(Screen(s).title);
  EXPECT_EQ(Config.fuelTime, 9);
  EXPECT_NE(s.SettingsBytes().value_or("").find("fuelTime=9;"), std::string::npos);
}

TEST(MenuSaving, EveryBackSavesAndAFailedSaveIsToldOncePerSave) {
  sim::Sim s(MenuScenario());
  fs::create_directories(s.SettingsPath() / "in the way");
  OpenPage(s, "Realism");
  Tap(s, "NUMPAD0");
  EXPECT_EQ(Feed(s), std::vector<std::string>{NotSaved});
  Wait(s, 100);
  Tap(s, "NUMPAD0");
  ASSERT_FALSE(Screen(s).title);
  EXPECT_EQ(CallsWith(s, "AddTextComponentString", 0, NotSaved).size(), 2u) << "one message for each of two saves";
  EXPECT_NE(s.Timeline().find("settings not saved"), std::string::npos) << s.Timeline();
}

// ---- the pages' reactions ----

TEST(MenuPages, SwitchedOffTheMenuStillWorksWithoutFuelTickOrBar) {
  sim::Sim s(MenuScenario({{"ini", "[GENERAL]\r\nisActive=0\r\n"}}));
  Open(s);
  ASSERT_EQ(ValueOf(s, "Mod"), "[OFF]");
  Select(s, "Fuel Time");
  Tap(s, "NUMPAD6");
  EXPECT_EQ(ValueOf(s, "Fuel Time"), "5.6min");
  EXPECT_TRUE(s.Calls("PlayerPedId").empty()) << "no fuel tick";
  EXPECT_EQ(s.world().lastFrame.rects.size(), 1u + 8u + 5u) << "menu only, no fuel bar";
}

TEST(MenuPages, ModOffStopsTheFuelTickAndOnReReadsTheFile) {
  sim::Sim s(MenuScenario({{"ini", "[GENERAL]\r\nfuelTime=10\r\n"}}));
  Open(s);
  Select(s, "Fuel Time");
  Tap(s, "NUMPAD6");
  ASSERT_EQ(Config.fuelTime, 11);
  Tap(s, "NUMPAD8");
  Tap(s, "NUMPAD8");
  Tap(s, "NUMPAD6");
  ASSERT_EQ(ValueOf(s, "Mod"), "[OFF]");
  const size_t ticks = s.Calls("PlayerPedId").size();
  Wait(s, 500);
  EXPECT_EQ(s.Calls("PlayerPedId").size(), ticks) << "no fuel tick while off";
  Wait(s, 200);
  Tap(s, "NUMPAD6");
  EXPECT_EQ(ValueOf(s, "Mod"), "[ON]");
  EXPECT_EQ(ValueOf(s, "Fuel Time"), "6.8min") << "the unsaved change gives way to the file";
  EXPECT_EQ(Config.isActive, 1);
  Wait(s, 200);
  EXPECT_GT(s.Calls("PlayerPedId").size(), ticks);
}

TEST(MenuPages, TheBarMovesWhileBarPosXIsHeld) {
  sim::Sim s(MenuScenario());
  OpenPage(s, "Fuel Indicator");
  Select(s, "Bar Pos X");
  Wait(s, 200);
  // The bar's background: black at alpha 120, left edge at barLeft.
  const auto barLeft = [&] {
    for (const sim::DrawnRect& r : s.world().lastFrame.rects)
      if (r.colour[3] == 120) return r.x - r.width * 0.5f;
    return -1.0f;
  };
  EXPECT_NEAR(barLeft(), 0.015f, 1e-6f);
  Key(s, "NUMPAD6", true);
  std::vector<float> lefts;
  for (int i = 0; i < 6; ++i) {
    Wait(s, 32);
    lefts.push_back(barLeft());
  }
  for (size_t i = 1; i < lefts.size(); ++i) EXPECT_NEAR(lefts[i] - lefts[i - 1], 0.001f, 1e-5f);
  EXPECT_EQ(ValueOf(s, "Bar Pos X"), std::to_string(Config.barX));
}

// A call count of the operations that touch a vehicle's tank.
size_t TankCalls(const sim::Sim& s) {
  size_t n = 0;
  for (const char* op : {"DecorExistOn", "DecorGetInt", "DecorSetInt", "DecorGetFloat", "DecorSetFloat"})
    n += s.Calls(op).size();
  return n;
}

TEST(MenuPages, BlipsOnMapTakesEffectAtOnceOnlyWhileOn) {
  sim::Sim s(MenuScenario({{"ini", "[GENERAL]\r\nshowBlips=0\r\n[STATIONS]\r\ncoords00=(   40|   40|    0)\r\n"}}));
  Open(s);
  Select(s, "Blips on Map");
  Tap(s, "NUMPAD6");
  ASSERT_EQ(ValueOf(s, "Blips on Map"), "[ON]");
  EXPECT_EQ(s.world().blips.size(), 1u) << "on: the marker at once";
  Tap(s, "NUMPAD4");
  EXPECT_TRUE(s.world().blips.empty());

  // Switched off from the menu, after the fuel tick has seen the car.
  for (int i = 0; i < 3; ++i) Tap(s, "NUMPAD8");
  Tap(s, "NUMPAD6");
  ASSERT_EQ(ValueOf(s, "Mod"), "[OFF]");
  const size_t tankCalls = TankCalls(s);
  Select(s, "Blips on Map");
  Tap(s, "NUMPAD6");
  ASSERT_EQ(ValueOf(s, "Blips on Map"), "[ON]");
  EXPECT_TRUE(s.world().blips.empty()) << "no markers for a switched-off plug-in";
  Tap(s, "NUMPAD6");
  ASSERT_EQ(ValueOf(s, "Blips on Map"), "[AUTO]");
  EXPECT_TRUE(s.world().blips.empty());
  EXPECT_EQ(TankCalls(s), tankCalls) << "AUTO while off looks at no vehicle";
}

TEST(MenuPages, ShowRouteChangesTheHighlightedStationsRoute) {
  sim::Sim s(MenuScenario({{"ini", "[STATIONS]\r\ncoords00=(   40|   40|    0)\r\n"}}));
  Wait(s, 100);
  s.vehicle("car").decorators["CC_fInfluenceDirectThreat"] = 0.1f;
  s.world().pool.SetFuelLevel(s.vehicle("car").handle, 6.0f);
  Wait(s, 1000);
  ASSERT_EQ(routeStation, 0) << "the low-fuel watch highlights the station";
  const auto route = [&] { return s.world().blips.at(StationTable[0].blip).route; };
  ASSERT_TRUE(route());
  OpenPage(s, "Low Fuel Behavior");
  ASSERT_EQ(Screen(s).selected, "Show Route");
  Tap(s, "NUMPAD6");
  EXPECT_EQ(ValueOf(s, "Show Route"), "[OFF]");
  EXPECT_FALSE(route());
  EXPECT_TRUE(s.world().blips.at(StationTable[0].blip).flashes);
  Tap(s, "NUMPAD6");
  EXPECT_TRUE(route());
}

// The notifications posted since the tick count, with their times after it. Only
// the trace lines of notification texts are parsed.
std::vector<std::pair<uint32_t, std::string>> NotificationsAfter(const sim::Sim& s, uint32_t after) {
  std::vector<std::pair<uint32_t, std::string>> out;
  bool isNotification = false;
  for (const std::string& text : s.TraceLines()) {
    const bool isEntry = text.find("\"op\":\"SetNotificationTextEntry\"") != std::string::npos;
    if (isNotification && text.find("\"op\":\"AddTextComponentString\"") != std::string::npos) {
      const json line = json::parse(text);
      const uint32_t t = line["t"];
      if (t >= after) out.emplace_back(t - after, line["args"][0]);
    }
    isNotification = isEntry;
  }
  return out;
}

TEST(MenuPages, StationCommandsRepeatEvery150MsWhileSelectIsHeld) {
  // On foot, so that nothing refuels at the new station.
  sim::Sim s(json{{"player", {{"pos", {300, 0, 0}}}}, {"frameMs", 10}});
  OpenPage(s, "Fuel Stations");
  ASSERT_EQ(Screen(s).title, "Fuel stations");
  Wait(s, 200);
  Key(s, "NUMPAD5", true);
  uint32_t pressed = s.Now();
  Wait(s, 400);
  Key(s, "NUMPAD5", false);
  Wait(s, 200);
  using Messages = std::vector<std::pair<uint32_t, std::string>>;
  EXPECT_EQ(NotificationsAfter(s, pressed), (Messages{{0, "Gas station created."},
                                                        {150, "Here already exists a gas station!"},
                                                        {300, "Here already exists a gas station!"}}));
  EXPECT_EQ(s.world().blips.size(), 1u);
  EXPECT_NE(s.SettingsBytes().value_or("").find("coords00=(  300|    0|    0)"), std::string::npos);

  Tap(s, "NUMPAD2");
  ASSERT_EQ(Screen(s).selected, "Remove Nearest");
  Key(s, "NUMPAD5", true);
  pressed = s.Now();
  Wait(s, 250);
  Key(s, "NUMPAD5", false);
  EXPECT_EQ(NotificationsAfter(s, pressed),
            (Messages{{0, "Nearest gas station removed."}, {150, "No gas station found."}}));
  EXPECT_TRUE(s.world().blips.empty());
  EXPECT_EQ(Feed(s), std::vector<std::string>{"No gas station found."}) << "each message replaces the last";
  EXPECT_EQ(Screen(s).title, "Fuel stations");
}

// ---- timeline ----

TEST(MenuTimeline, ReadsLikeTheScreen) {
  const sim::Scenario scenario = sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/menu_story.json");
  sim::Sim s(scenario);
  ASSERT_TRUE(s.Run()) << s.Error().value_or("");
  const std::string timeline = s.Timeline();
  timeline_test::ExpectInOrder(timeline, {"menu opened", "menu page \"Tankora v1.0\"", "menu row \"Mod\" [ON]",
                           "menu row \"Fuel Time\" 4.7min", "menu \"Fuel Time\": 4.7min -> 5.6min",
                           "menu row \"Fuel Stations\"", "menu page \"Fuel stations\"", "menu row \"Create Here\"",
                           "\"Gas station created.\"", "settings saved: fuelTime 8 -> 9", "menu page \"Tankora v1.0\"",
                           "settings saved\n", "menu closed"});
  EXPECT_EQ(s.world().blips.size(), 1u);
  EXPECT_NE(s.SettingsBytes().value_or("").find("coords00="), std::string::npos);
}

}  // namespace

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Closed with its own key held longer than the grace after it returns (300 ms) or than
// a hold (450 ms), the menu neither opens again nor toggles the bar; a tap once the key
// was up opens it.
TEST(MenuOpening, ClosingWithTheMenuKeyNeitherReopensNorTogglesTheBar) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/menu_key_closes_the_menu.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string timeline = s.Timeline();
  EXPECT_EQ(Count(timeline, "menu opened"), 3u) << timeline;
  EXPECT_EQ(Count(timeline, "menu closed"), 2u) << timeline;
  EXPECT_EQ(Count(timeline, "fuel bar hidden"), 0u) << timeline;
  EXPECT_TRUE(Loop.menuOpen);
  EXPECT_EQ(Config.isBarDisplayed, 1);
}

// The game acts on its own controls of the function keys and the numpad: none of the
// menu's keys reaches it while the menu is open, nor the back key as the menu closes.
TEST(MenuKeys, TheGameActsOnNoneOfThemWhileTheMenuHasThem) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/menu_keys_leave_the_game_alone.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string timeline = s.Timeline();
  const size_t opened = timeline.find("menu opened");
  ASSERT_NE(opened, std::string::npos) << timeline;
  EXPECT_LT(timeline.find("the game acts on INPUT_SWITCH_VISOR (344)"), opened) << "F11 before the menu opens";
  EXPECT_EQ(timeline.find("the game acts on", opened), std::string::npos) << timeline;
  EXPECT_NE(timeline.find("menu closed", opened), std::string::npos);
}

}  // namespace
