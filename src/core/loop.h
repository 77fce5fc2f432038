// The script loop: the 50 ms fuel-tick clock, the slow-tick count, the menu key, and
// switching the plug-in on and off.
#pragma once

#include <cstdint>

struct LoopState {
  uint32_t lastFuelTick = 0;   // tick count (ms) at the start of the last fuel tick
  uint32_t elapsedMs = 0;      // ms between the last two fuel ticks, 0 after a gap over 100 ms
  uint32_t fuelTickCount = 0;  // fuel ticks run
  bool menuOpen = false;
};
// Written only by the loop; reset by the load-time set-up.
extern LoopState Loop;

// Runs FuelTick every 50 ms or more, and SlowTick on every 12th fuel tick.
void TimedTick();
// One frame's work while the plug-in is active: the timed tick and the HUD.
void FrameStep();
// The script function: loads the settings, then runs the frame loop forever.
void ScriptMain();

// Switches the plug-in on (reloading the settings file and the station list, unless a
// save failed in this session) or off.
void SetActive(bool active);
// The same without reading the file: for the load, which has just read it.
void ApplyActive(bool active);
