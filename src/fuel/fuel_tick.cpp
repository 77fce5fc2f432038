// The fuel tick: who drives what, the tank's fraction, consumption, the empty
// tank, and the hand-over to station or jerry-can refuelling.
#include "fuel/fuel_tick.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "config/settings.h"
#include "core/loop.h"
#include "fuel/fuel_state.h"
#include "fuel/tank.h"
#include "game/game_ops.h"
#include "game/vehicle_memory.h"
#include "refuel/jerry_can.h"
#include "refuel/station_refuel.h"
#include "stations/station_table.h"
#include "ui/hud.h"

FuelState Fuel = {};

namespace {

constexpr float RestConsumption = 0.05f;  // engine values' product 0 or less
constexpr float ConsumptionSlope = 0.95f;
constexpr float LowFuelFactor = 0.666f;
constexpr float MsPerMinute = 60000.0f;
constexpr float EmptyBelow = 0.01f;
constexpr int32_t StationRadius = 13;  // metres
constexpr int32_t ConsumptionSubtitleMs = 100;

// "Consumption: 52%": the percentage truncated toward zero, written on the stack (it
// is shown every fuel tick while the menu is open).
void ShowConsumption(float consumption) {
  char text[64] = {};
  std::snprintf(text, sizeof text, "Consumption: %.0f%%", std::trunc(static_cast<double>(consumption * 100.0f)));
  ShowSubtitle(text, ConsumptionSubtitleMs);
}

// Burns fuel for the time since the last tick. The tank runs dry, and says so once, in
// the tick in which it falls below 0.01 (or to nothing). A tank already below 0.01, as
// a dry tank is after its first refuelling steps, burns on normally: snapping it back
// to empty would undo each step at a pump while the engine runs. So does a tank that a
// pump filled in the last tick: a step under 1 % of a large tank may leave it within one
// burn above 0.01, and running it dry then would undo that step at every tick.
void Burn(TickTank& tank, float fraction) {
  const float consumption = ComputeConsumption();
  const float minutes = E12Scale(Config.fuelTime) * MsPerMinute;
  float next = fraction - (consumption * static_cast<float>(Loop.elapsedMs)) / minutes;
  const bool isFilling = Refuel.stepVehicle == Fuel.vehicle && Loop.fuelTickCount - Refuel.stepTick == 1;
  const bool fellBelow = fraction >= EmptyBelow && !(next >= EmptyBelow) && !isFilling;
  if (fellBelow || !(next > 0.0f)) {
    next = 0.0f;
    ReplaceNotification(Fuel.fuelNoteHandle, Config.noteEmpty.c_str());
  }
  SetTickTankFraction(tank, next);
}

void PublishFraction(float fraction) {
  if (!HasSharedDecorator()) return;
  if (Config.isDataShared != 0) {
    DecorSetFloat(Fuel.vehicle, SharedFractionDecorator, fraction);
  } else {
    DecorRemove(Fuel.vehicle, SharedFractionDecorator);
  }
}

// In a vehicle with a tank: the tank is read once, and its fraction written once, for
// the burn and the refuelling step together. The tank burns whoever drives; station
// refuelling, its help and its charge are the driver's. The vehicle the player uses may
// be one he rides in as a passenger (a taxi), so the seat is asked at a station.
void TankTick(TankState state) {
  TickTank tank = OpenTickTank(Fuel.vehicle, state);
  const float fraction = TickTankFraction(tank);
  Fuel.fuelFraction = fraction;
  PublishFraction(fraction);
  if (fraction > 0.0f && IsVehicleEngineRunning(Fuel.vehicle)) Burn(tank, fraction);
  if (FindStationNear(StationRadius) >= 0 && IsDriving(Fuel.playerPed, Fuel.vehicle)) {
    StationRefuel(tank);
  } else {
    // A press in ONCE mode belongs to the station it was made at.
    Fuel.refuelLatch = false;
    Fuel.refuelHelpVisible = false;
    RemoveNotificationIn(Fuel.refuelNoteHandle);
    Refuel.fullNote = {};
  }
  CloseTickTank(tank);
}

// On foot, or in a vehicle without a tank. The notes are taken off once: their slots
// are emptied, so later ticks ask the game for nothing.
void NoTankTick() {
  Fuel.refuelLatch = false;
  Fuel.refuelHelpVisible = false;
  Fuel.fuelFraction = -1.0f;
  RemoveNotificationIn(Fuel.refuelNoteHandle);
  RemoveNotificationIn(Fuel.fuelNoteHandle);
  if (Fuel.jerryCanHelpVisible && IsInputPressed(JerryCanControl)) JerryCanRefuel();
}

// A game build whose code or memory the plug-in does not know (safe mode) leaves the
// tank on decorators alone; the player is told once per load, at the first fuel tick
// after safe mode began, so that a drained tank that keeps driving does not pass for a
// fault.
void TellIfGameUnknown() {
  if (Fuel.isGameChecked || !IsVehicleMemorySafeMode()) return;
  Fuel.isGameChecked = true;
  ReplaceNotification(Fuel.gameNoteHandle, UnknownGameText);
}

}  // namespace

// The ped is the one PlayerPedId named in this tick: the player always has one.
float ComputeConsumption() {
  if (!IsPlayerControlOn(Fuel.playerId)) return 0.0f;
  float product = ReadEngineFactorA(Fuel.vehicle) * ReadEngineFactorB(Fuel.vehicle);
  if (!(product >= 0.0f)) product = 0.0f;
  float consumption = std::sqrt(product) * ConsumptionSlope + RestConsumption;
  // The subtitle shows the engine's figure, before the low-fuel saving.
  if (Loop.menuOpen) ShowConsumption(consumption);
  if (Fuel.lowFuelLatch) consumption *= LowFuelFactor;
  return consumption;
}

void FuelTick() {
  TellIfGameUnknown();
  // The player's index stays for the whole session; the ped changes with the character.
  if (!Fuel.isPlayerIdRead) {
    Fuel.playerId = PlayerId();
    Fuel.isPlayerIdRead = true;
  }
  Fuel.playerPed = PlayerPedId();
  Fuel.vehicle = VehiclePedIsUsing(Fuel.playerPed);
  const TankState state = Fuel.vehicle != 0 ? EnsureTankState(Fuel.vehicle) : TankState::None;
  if (state != TankState::None) {
    TankTick(state);
    return;
  }
  NoTankTick();
}
