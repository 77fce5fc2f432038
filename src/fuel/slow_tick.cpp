// The slow tick, about every 600 ms: the low-fuel watch, the aspect factor for the bar,
// the empty special tank, the jerry-can help, the playing character and the station
// markers in AUTO mode.
#include "fuel/slow_tick.h"

#include "config/settings.h"
#include "fuel/fuel_state.h"
#include "fuel/low_fuel.h"
#include "fuel/tank.h"
#include "game/game_ops.h"
#include "refuel/jerry_can.h"
#include "refuel/station_refuel.h"
#include "ui/hud.h"

namespace {

constexpr float WideAspect = 1.7777778f;  // 16:9

// The fraction as the fuel tick left it: a refuelling step in that tick counts, so a
// tank just filled is not stopped again.
void StopEmptySpecialTank() {
  if (!InVehicleWithTank() || GetTankState(Fuel.vehicle) == TankState::Standard) return;
  if (ReadFuelFraction(Fuel.vehicle) == 0.0f) SetVehicleUndriveable(Fuel.vehicle, true);
}

}  // namespace

void SlowTick() {
  WatchLowFuel();
  Hud.aspectFactor = WideAspect / GetAspectRatio(false);
  StopEmptySpecialTank();
  Fuel.jerryCanHelpVisible = JerryCanAvailable();
  UpdateCharacterIndex();
  if (Config.showBlips == BlipsAuto) UpdateStationBlips();
}
