// The script loop: frame loop, fuel-tick timing, the menu key, and switching the
// plug-in on and off.
#include "core/loop.h"

#include "config/settings.h"
#include "config/settings_file.h"
#include "fuel/fuel_state.h"
#include "fuel/fuel_tick.h"
#include "fuel/slow_tick.h"
#include "game/vehicle_memory.h"
#include "fuel/tank.h"
#include "core/keyboard.h"
#include "core/log.h"
#include "core/session_record.h"
#include "game/game_ops.h"
#include "platform/platform.h"
#include "stations/station_table.h"
#include "ui/hud.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"

LoopState Loop = {};

namespace {

constexpr uint32_t FuelTickMs = 50;
constexpr uint32_t MaxElapsedMs = 100;
constexpr uint32_t SlowTickEvery = 12;
constexpr uint32_t HoldMs = 150;
constexpr uint32_t MenuGraceMs = 200;

// The menu key's press as seen from frame to frame.
struct MenuKeyWatch {
  bool pressed = false;
  bool holdFired = false;
  uint32_t pressTime = 0;
  bool isWaitingForRelease = false;  // the menu returned; the key counts once seen up
};

void RunMenu() {
  Loop.menuOpen = true;
  MainMenuPage();
  Loop.menuOpen = false;
  // The key press that closed the menu must not open it again. Measured as time
  // since the menu returned, so the grace also holds across the tick count's wrap.
  const uint32_t returned = TickCount();
  while (TickCount() - returned < MenuGraceMs) {
    DisableMenuKeyControls();
    FrameStep();
    WaitForGame(0);
  }
}

// A press that closed the menu (every function key is back there) may outlast the
// grace: until the key has been seen up it neither opens the menu nor toggles the bar.
void WatchMenuKey(MenuKeyWatch& watch) {
  // menuKey counts from 1 (F1); the bound keeps any other value inside the key table.
  const uint32_t vk = FirstFunctionKey + static_cast<uint32_t>(Config.menuKey) - 1;
  const bool isDown = vk < KeyCodeCount && IsKeyDown(vk);
  if (watch.isWaitingForRelease) {
    if (!isDown) watch.isWaitingForRelease = false;
    return;
  }
  if (isDown) {
    if (!watch.pressed) {
      watch = {true, false, TickCount()};
    } else if (!watch.holdFired && TickCount() - watch.pressTime > HoldMs) {
      Config.isBarDisplayed = Config.isBarDisplayed == 0 ? 1 : 0;
      watch.holdFired = true;
    }
    return;
  }
  if (watch.pressed) {
    watch.pressed = false;
    if (!watch.holdFired) {
      RunMenu();
      watch.isWaitingForRelease = true;
    }
  }
}

}  // namespace

void TimedTick() {
  // Measured as the time since the last tick, so a tick just before the tick count's
  // wrap is followed by the next one as usual.
  const uint32_t now = TickCount();
  const uint32_t sinceLast = now - Loop.lastFuelTick;
  if (sinceLast < FuelTickMs) return;
  Loop.elapsedMs = sinceLast;
  Loop.lastFuelTick = now;
  if (Loop.elapsedMs > MaxElapsedMs) Loop.elapsedMs = 0;
  FuelTick();
  LogLateFindings();
  Loop.fuelTickCount += 1;
  if (Loop.fuelTickCount % SlowTickEvery == 0) SlowTick();
}

void FrameStep() {
  if (IsRecording() || SessionRecord.isFull) WatchSessionRecord();
  if (Config.isActive == 0) return;
  TimedTick();
  DrawHud();
}

void SetActive(bool active) {
  if (active && !IsFileBehind()) LoadAll();
  ApplyActive(active);
}

void ApplyActive(bool active) {
  if (active) {
    Config.isActive = 1;
  } else {
    // Armed before the switch off, the help would start a pour at the first fuel tick
    // after switching on, whatever the player holds or faces by then.
    Fuel.jerryCanHelpVisible = false;
  }
  SwitchStations(active);
}

void ScriptMain() {
  // The scan of the game's code runs here, on the script, and not in DllMain under the
  // loader lock (see LocateEntityPool); nothing before this needs a vehicle field.
  LocateEntityPool();
  // The file is read once; switching the plug-in on later reads it again.
  LoadAll();
  StartSessionRecord();
  CheckDecorators();
  WriteLoadLog(SettingsFilePath(), CountStations());
  ApplyActive(Config.isActive == 1);
  MenuKeyWatch watch;
  for (;;) {
    WatchMenuKey(watch);
    FrameStep();
    WaitForGame(0);
  }
}
