// The slow tick, about every 600 ms: the low-fuel watch with its sound, note and
// highlighted station, the aspect factor for the bar, the empty special tank, the
// jerry-can help, the playing character and the station markers in AUTO mode.
#include "fuel/low_fuel.h"

#include "config/settings.h"
#include "fuel/fuel_state.h"
#include "fuel/tank.h"
#include "game/game_ops.h"
#include "platform/platform.h"
#include "refuel/jerry_can.h"
#include "refuel/station_refuel.h"
#include "stations/station_table.h"
#include "ui/hud.h"

namespace {

constexpr float LowFraction = 0.2f;
constexpr float WideAspect = 1.7777778f;  // 16:9
constexpr uint32_t SecondPlayMs = 200;
constexpr uint32_t IntervalUnitMs = 10000;

bool InVehicleWithTank() { return Fuel.vehicle != 0 && EnsureTank(Fuel.vehicle); }

GasStation* Highlighted() {
  if (routeStation < 0 || routeStation >= StationCount) return nullptr;
  return &StationTable[routeStation];
}

// Stops the flashing and route; under OFF and AUTO the marker goes, under ON it stays.
void Unhighlight(GasStation& station) {
  SetStationRoute(station, false, false);
  ShowStationBlip(station, Config.showBlips == BlipsOn);
}

void Highlight(int32_t index) {
  routeStation = index;
  if (GasStation* station = Highlighted()) SetStationRoute(*station, true, Config.showRoute == 1);
}

void ReleaseHighlight() {
  if (GasStation* station = Highlighted()) Unhighlight(*station);
  routeStation = -1;
}

// The sound repeats once the time since its last play passes the delay; measured as
// elapsed time, so the tick count's wrap neither silences it nor makes it play at
// every tick. A delay of NeverMs never passes.
void SoundWhenDue() {
  if (!(IsVehicleEngineRunning(Fuel.vehicle) && Config.lowFuelAudio == 1)) return;
  const uint32_t now = TickCount();
  if (!(now - Fuel.lastSignalTime > Fuel.signalDelayMs)) return;
  PlayLowFuelSignal();
  Fuel.lastSignalTime = TickCount();
  Fuel.signalDelayMs = Config.lowFuelAudioInterval > 0
                           ? static_cast<uint32_t>(Config.lowFuelAudioInterval) * IntervalUnitMs
                           : FuelState::NeverMs;
}

void EnterLow() {
  Fuel.lowFuelLatch = true;
  if (IsVehicleEngineRunning(Fuel.vehicle) && Config.lowFuelAudio == 1) {
    PlayLowFuelSignal();
    // Again at the next slow tick.
    Fuel.lastSignalTime = TickCount();
    Fuel.signalDelayMs = SecondPlayMs;
  }
  if (IsVehicleEngineRunning(Fuel.vehicle) && Config.lowFuelNote == 1)
    ReplaceNotification(Fuel.fuelNoteHandle, Config.noteCrit.c_str());
  Highlight(FindNearestStation());
}

// Only a changed nearest station is re-applied.
void StayLow() {
  SoundWhenDue();
  const int32_t nearest = FindNearestStation();
  if (nearest == routeStation) return;
  if (GasStation* old = Highlighted()) Unhighlight(*old);
  Highlight(nearest);
}

void WatchLowFuel() {
  if (!InVehicleWithTank() || !(Fuel.fuelFraction <= LowFraction)) {
    Fuel.lowFuelLatch = false;
    ReleaseHighlight();
    return;
  }
  if (!Fuel.lowFuelLatch) {
    EnterLow();
  } else {
    StayLow();
  }
}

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

void UpdateStationBlips() {
  bool show = false;
  if (Config.showBlips == BlipsOn) show = true;
  if (Config.showBlips == BlipsAuto) show = InVehicleWithTank();
  for (int32_t i = 0; i < StationCount; ++i) {
    GasStation& station = StationTable[i];
    if (i == routeStation || !station.exists) continue;
    if (show) {
      CreateStationBlip(station);
    } else {
      RemoveStationBlip(station);
    }
  }
}

void PlayLowFuelSignal() { PlaySoundFrontend(-1, "Virus_Eradicated", "LESTER1A_SOUNDS", false); }
