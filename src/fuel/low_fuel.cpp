// The low-fuel watch with its sound, note and highlighted station, and the station
// markers in the showBlips mode.
#include "fuel/low_fuel.h"

#include "config/settings.h"
#include "fuel/fuel_state.h"
#include "fuel/tank.h"
#include "game/game_ops.h"
#include "platform/platform.h"
#include "stations/station_table.h"
#include "ui/hud.h"

namespace {

constexpr float LowFraction = 0.2f;
constexpr uint32_t SecondPlayMs = 200;
constexpr uint32_t IntervalUnitMs = 10000;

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

void PlayLowFuelSignal() { PlaySoundFrontend(-1, "Virus_Eradicated", "LESTER1A_SOUNDS", false); }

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

}  // namespace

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
