// The low-fuel watch: the low-fuel latch, its sound and note, and the highlighted
// station; and the station markers in the showBlips mode. Run by the slow tick.
#pragma once

#include "fuel/fuel_state.h"
#include "fuel/tank.h"

// The player uses a vehicle with a tank (set up first if it has none yet).
inline bool InVehicleWithTank() { return Fuel.vehicle != 0 && EnsureTank(Fuel.vehicle); }

// Sets or clears the low-fuel latch by the current vehicle's fraction, with the sound,
// the note and the highlight of the station nearest by road.
void WatchLowFuel();
// Markers for every station in the showBlips mode (the highlighted one left alone).
void UpdateStationBlips();
