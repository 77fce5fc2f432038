// The menu framework: drawing, navigation input, the sound, the controls held off
// while a page runs, and the page loop.
#include "ui/menu.h"

#include <algorithm>
#include <string>

#include "config/settings_file.h"
#include "core/keyboard.h"
#include "core/loop.h"
#include "game/game_ops.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "ui/menu_items.h"

int32_t MenuScratch = 0;

namespace {

constexpr uint32_t MovePauseMs = 150;
constexpr uint32_t OpeningPauseMs = 150;

struct Colour {
  int32_t r, g, b, a;
};

// One kind of row: its place and look, in pixels of the screen.
struct RowLook {
  float labelX;
  float valueX;
  float height;
  int32_t font;
  float scaleBase;
  Colour rect;
  Colour text;
};

constexpr float RowLeft = 5.0f;
constexpr float RowWidth = 230.0f;
constexpr float FirstRowTop = 60.0f;
constexpr float RowPitch = 32.725f;  // 1.1 row heights
constexpr float TitleTop = 12.0f;
constexpr float TextDrop = 0.06f;  // of the row height, from the row's top to the text's
constexpr float ScaleHeight = 900.0f;

constexpr RowLook ItemRow = {10.0f, 165.0f, 29.75f, 0, 0.35f, {80, 80, 80, 235}, {245, 245, 245, 255}};
constexpr RowLook SelectedRow = {10.0f, 165.0f, 29.75f, 0, 0.37f, {235, 235, 235, 255}, {0, 0, 0, 255}};
constexpr RowLook TitleRow = {15.0f, 170.0f, 45.5f, 1, 0.7f, {0, 0, 0, 255}, {255, 255, 255, 255}};

constexpr float PanelLeft = 240.0f;
constexpr float PanelWidth = 500.0f;
constexpr float PanelTextX = 245.0f;
constexpr float PanelLineHeight = 22.75f;
constexpr int32_t PanelFont = 0;
constexpr float PanelScaleBase = 0.35f;
constexpr Colour PanelRect = {0, 0, 0, 160};
constexpr Colour PanelText = {245, 245, 245, 255};

constexpr int32_t NumPad0 = 0x60;
constexpr int32_t NumPad2 = 0x62;
constexpr int32_t NumPad4 = 0x64;
constexpr int32_t NumPad5 = 0x65;
constexpr int32_t NumPad6 = 0x66;
constexpr int32_t NumPad8 = 0x68;

constexpr int32_t ControlUp = 172;
constexpr int32_t ControlDown = 173;
constexpr int32_t ControlLeft = 174;
constexpr int32_t ControlRight = 175;
constexpr int32_t ControlSelect = 201;
constexpr int32_t ControlBack = 202;

// 199 and 200 are the pause menu's: back is the frontend cancel (Esc too), which must not
// also pause the game.
constexpr std::array<int32_t, 19> DisabledControls = {21,  114, 73, 199, 200, 24, 257, 263, 264, 140,
                                                      141, 142, 80, 27,  85,  119, 19, 74,  48};

// The game's own controls on the keys the menu takes: every function key (each is back
// in the menu, and one of them opens it) and the numpad keys 4, 5, 6 and 8, by the
// game's default keyboard bindings (the public control list, FiveM documentation, game
// references, "Controls"). Without this a back on F5 would also switch to Michael, and
// the numpad would fly an aircraft.
constexpr std::array<int32_t, 24> MenuKeyControls = {
    288,                // F1: INPUT_REPLAY_START_STOP_RECORDING
    289,                // F2: INPUT_REPLAY_START_STOP_RECORDING_SECONDARY
    170,                // F3: INPUT_SAVE_REPLAY_CLIP
    166, 318, 327,      // F5: INPUT_SELECT_CHARACTER_MICHAEL, INPUT_REPLAY_SAVE, INPUT_REPLAY_TIMELINE_SAVE
    167,                // F6: INPUT_SELECT_CHARACTER_FRANKLIN
    168,                // F7: INPUT_SELECT_CHARACTER_TREVOR
    169,                // F8: INPUT_SELECT_CHARACTER_MULTIPLAYER
    56,                 // F9: INPUT_DROP_WEAPON
    57,                 // F10: INPUT_DROP_AMMO
    344,                // F11: INPUT_SWITCH_VISOR
    108, 124,           // NUMPAD4: INPUT_VEH_FLY_ROLL_LEFT_ONLY, INPUT_VEH_SUB_TURN_LEFT_ONLY
    110, 112, 126, 128, // NUMPAD5: INPUT_VEH_FLY_PITCH_UD, _PITCH_DOWN_ONLY, INPUT_VEH_SUB_PITCH_UD, _PITCH_DOWN_ONLY
    107, 109, 123, 125, // NUMPAD6: INPUT_VEH_FLY_ROLL_LR, _ROLL_RIGHT_ONLY, INPUT_VEH_SUB_TURN_LR, _TURN_RIGHT_ONLY
    111, 127,           // NUMPAD8: INPUT_VEH_FLY_PITCH_UP_ONLY, INPUT_VEH_SUB_PITCH_UP_ONLY
};

// An empty text shows nothing and is not sent. Every text sent sets the whole text
// state first: another script may change it between two of ours. The text goes to the
// game as it is, without a copy: a page frame allocates nothing.
void DrawMenuText(const ScreenSize& screen, const char* text, float x, float y, int32_t font, float scaleBase,
                  const Colour& colour) {
  if (text == nullptr || *text == '\0') return;
  SetTextFont(font);
  SetTextScale(0.0f, scaleBase * ScaleHeight / screen.height);
  SetTextColour(colour.r, colour.g, colour.b, colour.a);
  SetTextCentre(false);
  ClearTextDropShadow();
  ClearTextEdge();
  SetTextEntry("STRING");
  AddTextComponentString(text);
  DrawText(x / screen.width, y / screen.height);
}

void DrawMenuRect(const ScreenSize& screen, float left, float top, float width, float height, const Colour& colour) {
  DrawRect(left / screen.width + 0.5f * width / screen.width, top / screen.height + 0.5f * height / screen.height,
           width / screen.width, height / screen.height, colour.r, colour.g, colour.b, colour.a);
}

// The key is tested first; the control only when the key is not held.
bool IsInputActive(int32_t key, int32_t control) {
  return IsKeyDown(static_cast<uint32_t>(key)) || IsInputPressed(control);
}

bool IsBackActive() {
  if (IsKeyDown(NumPad0)) return true;
  for (uint32_t key = FirstFunctionKey; key <= LastFunctionKey; ++key) {
    if (IsKeyDown(key)) return true;
  }
  return IsInputPressed(ControlBack);
}

bool IsUpActive() { return IsInputActive(NumPad8, ControlUp); }
bool IsDownActive() { return IsInputActive(NumPad2, ControlDown); }
bool IsRightActive() { return IsInputActive(NumPad6, ControlRight); }
bool IsLeftActive() { return IsInputActive(NumPad4, ControlLeft); }

// One page frame: the rows, the controls, the per-frame work of the script loop,
// the description panel, and one frame's yield.
void DrawPageFrame(const MenuPage& page, int32_t selected) {
  const ScreenSize screen = ReadScreenSize();
  DrawMenuLine(screen, page.title, "", -1, false);
  const int32_t count = static_cast<int32_t>(page.rows.size());
  for (int32_t i = 0; i < count; ++i) {
    const MenuItem& item = page.rows[static_cast<size_t>(i)];
    // A value text is at most 15 bytes, which std::string keeps without the heap.
    DrawMenuLine(screen, item.label, ItemValueText(item).c_str(), i, i == selected);
  }
  DisableMenuControls();
  FrameStep();
  const int32_t entry = page.rows[static_cast<size_t>(selected)].descriptionIndex;
  if (entry > 0 && entry < MenuDescriptionCount) {
    const MenuDescription& description = MenuDescriptions[static_cast<size_t>(entry)];
    for (int32_t n = 0; n < MenuDescriptionLines; ++n) {
      DrawMenuDescriptionLine(screen, description[static_cast<size_t>(n)], n);
    }
  }
  WaitForGame(0);
}

}  // namespace

int32_t& ItemValue(const MenuItem& item) { return item.setting ? Config.*item.setting : MenuScratch; }

ScreenSize ReadScreenSize() {
  int32_t width = 0;
  int32_t height = 0;
  GetScreenResolution(&width, &height);
  return {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
}

void DrawMenuLine(const ScreenSize& screen, const char* label, const char* value, int32_t row, bool selected) {
  const bool isTitle = row == -1;
  const RowLook& look = isTitle ? TitleRow : (selected ? SelectedRow : ItemRow);
  const float top = isTitle ? TitleTop : FirstRowTop + static_cast<float>(row) * RowPitch;
  const float textY = top + TextDrop * look.height;
  DrawMenuText(screen, label, look.labelX, textY, look.font, look.scaleBase, look.text);
  DrawMenuText(screen, value, look.valueX, textY, look.font, look.scaleBase, look.text);
  DrawMenuRect(screen, RowLeft, top, RowWidth, look.height, look.rect);
}

void DrawMenuDescriptionLine(const ScreenSize& screen, const char* text, int32_t line) {
  const float top = FirstRowTop + static_cast<float>(line) * PanelLineHeight;
  DrawMenuText(screen, text, PanelTextX, top + TextDrop * PanelLineHeight, PanelFont, PanelScaleBase, PanelText);
  DrawMenuRect(screen, PanelLeft, top, PanelWidth, PanelLineHeight, PanelRect);
}

MenuInput ReadSelectBack() { return {IsInputActive(NumPad5, ControlSelect), IsBackActive()}; }

void NavigateUpDown(int32_t& index, int32_t count, uint32_t& pause) {
  const bool up = IsUpActive();
  const bool down = IsDownActive();
  if (up) {
    PlayMenuSound();
    if (index == 0) index = count;
    index -= 1;
    pause = MovePauseMs;
  }
  if (down) {
    PlayMenuSound();
    index += 1;
    if (index == count) index = 0;
    pause = MovePauseMs;
  }
}

// value >= max rather than value + 1 > max: a hand-edited value at the integer's
// limit cannot overflow.
bool StepItemValue(int32_t& value, int32_t min, int32_t max, int32_t repeatRate, uint32_t& pause) {
  if (IsRightActive()) {
    value = value >= max ? min : value + 1;
  } else if (IsLeftActive()) {
    value = value <= min ? max : value - 1;
  } else {
    return false;
  }
  PlayMenuSound();
  pause = 1000u / static_cast<uint32_t>(std::max(repeatRate, 1));
  return true;
}

void PlayMenuSound() { PlaySoundFrontend(-1, "NAV_UP_DOWN", "HUD_FRONTEND_DEFAULT_SOUNDSET", false); }

void DisableMenuControls() {
  for (const int32_t control : DisabledControls) DisableControlAction(ControlGroup, control, true);
  DisableMenuKeyControls();
}

void DisableMenuKeyControls() {
  for (const int32_t control : MenuKeyControls) DisableControlAction(ControlGroup, control, true);
}

void RunMenuPage(const MenuPage& page) {
  const int32_t count = static_cast<int32_t>(page.rows.size());
  int32_t& selected = *page.selected;
  if (selected < 0 || selected >= count) selected = 0;
  uint32_t pause = OpeningPauseMs;
  for (;;) {
    // The pause is measured as time since it began, so a page frame that steps over
    // the tick count's wrap still ends it.
    const uint32_t began = TickCount();
    do {
      DrawPageFrame(page, selected);
    } while (TickCount() - began < pause);

    pause = 0;
    const MenuInput input = ReadSelectBack();
    const MenuItem& item = page.rows[static_cast<size_t>(selected)];
    if (StepItemValue(ItemValue(item), item.min, item.max, item.repeatRate, pause) && page.onChange) {
      page.onChange(selected);
    }
    if (input.select && page.onSelect) {
      page.onSelect(selected);
      pause = MovePauseMs;
    }
    if (input.back) {
      SaveSettings();
      PlayMenuSound();
      return;
    }
    NavigateUpDown(selected, count, pause);
  }
}
