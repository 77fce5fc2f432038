// The menu framework: a page's rows and description panel drawn in the top-left
// corner, navigation input with its repeat timing, the navigation sound, the game
// controls held off while a page runs, and the one page loop every page runs in.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "config/settings.h"

// How a row shows its integer (see ItemValueText).
enum class MenuKind {
  Plain,          // the integer in decimal
  Bool,           // [OFF] / [ON]
  FunctionKey,    // F1 .. F12
  Blips,          // [OFF] / [ON] / [AUTO]
  E12,            // the E12 value
  Minutes,        // the E12 value followed by "min"
  Price,          // the E12 value followed by " $/l"
  RefuelTrigger,  // [AUTO] / [ONCE] / [HOLD]
  TenSeconds,     // [OFF], then 10s .. 120s
  Nothing,        // an action row: no text
};

// One row of a page. setting names the Settings field the row edits in place;
// nullptr gives the scratch integer all action rows share, which nothing reads.
struct MenuItem {
  const char* label;
  MenuKind kind;
  int32_t Settings::*setting;
  int32_t min;
  int32_t max;
  int32_t repeatRate;        // steps per second while left or right is held, at least 1
  int32_t descriptionIndex;  // entry of MenuDescriptions, 0 for no panel
};

inline constexpr int32_t MenuDescriptionCount = 18;
inline constexpr int32_t MenuDescriptionLines = 5;
using MenuDescription = std::array<const char*, MenuDescriptionLines>;
// Entry 0 is five empty lines. Constant: filled in ui/menu_pages.cpp.
extern const std::array<MenuDescription, MenuDescriptionCount> MenuDescriptions;

// A page: its title, its rows and its reactions to a value change of the selected
// row and to select. A page without a select action ignores select.
struct MenuPage {
  const char* title;
  std::span<const MenuItem> rows;
  int32_t* selected;  // the page's selected row, kept while the plug-in is loaded
  void (*onChange)(int32_t row);
  void (*onSelect)(int32_t row);
};

// The screen size in pixels, read once per page frame.
struct ScreenSize {
  float width;
  float height;
};

struct MenuInput {
  bool select = false;
  bool back = false;
};

// The scratch integer's place; the load-time set-up zeroes it.
extern int32_t MenuScratch;

int32_t& ItemValue(const MenuItem& item);

// The screen size from the game; a size of 0 or less counts as 1 pixel, so no
// position is ever infinite.
ScreenSize ReadScreenSize();
// Row -1 is the title row (selected is ignored there), rows 0 upward the items.
void DrawMenuLine(const ScreenSize& screen, const char* label, const char* value, int32_t row, bool selected);
// Line 0..4 of the description panel.
void DrawMenuDescriptionLine(const ScreenSize& screen, const char* text, int32_t line);

MenuInput ReadSelectBack();
// Up, then down, both read first: up at row 0 wraps to the last row, down at the
// last to row 0. Each move plays the sound and sets pause to 150 ms.
void NavigateUpDown(int32_t& index, int32_t count, uint32_t& pause);
// Right (which wins over left) or left, wrapping between min and max. True and a
// pause of 1000 / repeatRate ms when the value stepped.
bool StepItemValue(int32_t& value, int32_t min, int32_t max, int32_t repeatRate, uint32_t& pause);
void PlayMenuSound();
// The game controls held off for the current frame while the menu is open: 19 the menu
// does not want, and those on the menu's own keys.
void DisableMenuControls();
// The game's controls on the menu's keys alone: for the frames after the menu closed,
// while the key that closed it may still be down.
void DisableMenuKeyControls();

// The page loop; returns when the player goes back from the page, after saving the
// settings and playing the sound.
void RunMenuPage(const MenuPage& page);
