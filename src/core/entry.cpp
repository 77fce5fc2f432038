// Library entry: load-time set-up and host registration.
#include "core/entry.h"

#include "config/settings.h"
#include "config/settings_file.h"
#include "core/keyboard.h"
#include "core/log.h"
#include "core/loop.h"
#include "core/session_record.h"
#include "fuel/fuel_state.h"
#include "game/vehicle_memory.h"
#include "refuel/station_refuel.h"
#include "stations/station_table.h"
#include "ui/hud.h"
#include "ui/menu_pages.h"

// Returns the process-wide records to their starting values and hooks the script and the keyboard
// callback into the host; the set-up must run before the attach, because it would clear the module
// handle that the attach stores.
ModuleHandle PluginModule = nullptr;

void PluginSetUp() {
  ResetSettings();
  PluginModule = nullptr;
  Loop = {};
  Fuel = {};
  Hud = {};
  Refuel = {};
  ResetKeyboard();
  ResetSettingsFile();
  ResetStationTable();
  ResetMenu();
  ResetLog();
  ResetSessionRecord();
  ResetVehicleMemory();
}

bool PluginEntry(ModuleHandle module, uint32_t reason) {
  // Any other reason, such as a thread attach, matches neither branch and changes nothing.
  if (reason == ReasonProcessAttach) {
    PluginModule = module;
    scriptRegister(module, ScriptMain);
    keyboardHandlerRegister(OnKeyboardMessage);
  } else if (reason == ReasonProcessDetach) {
    scriptUnregister(module);
    keyboardHandlerUnregister(OnKeyboardMessage);
  }
  return true;
}
