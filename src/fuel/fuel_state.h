// The fuel model's shared runtime state and the per-vehicle tank kept in decorators.
#pragma once

#include <cstdint>

#include "game/game_ops.h"

// The integer in the decorator "CC_iState".
enum class TankState : int32_t { None = 0, Standard = 1, Special = 2 };

inline constexpr float DefaultCapacity = 64.25f;  // litres, Standard tank without a game level
inline constexpr float SpecialCapacity = 4.25f;   // litres

struct FuelState {
  int32_t playerId = 0;          // asked once per load, in its first fuel tick
  bool isPlayerIdRead = false;
  GameHandle playerPed = 0;
  GameHandle vehicle = 0;       // the vehicle the player ped uses, 0 if none
  float fuelFraction = -1.0f;   // 0..1 of the current vehicle, -1 when nothing is shown
  bool jerryCanHelpVisible = false;
  bool refuelHelpVisible = false;
  bool refuelLatch = false;
  int32_t refuelNoteHandle = 0;   // notification slots, 0 when empty
  int32_t fuelNoteHandle = 0;
  int32_t gameNoteHandle = 0;      // the unrecognised-game notice
  int32_t decoratorNoteHandle = 0;  // the notice of decorators the game lacks
  // One bit per decorator of the tank the game had not registered at load (tank.h).
  uint8_t missingDecorators = 0;
  bool isGameChecked = false;      // the notice was given in this load
  bool lowFuelLatch = false;
  // The low-fuel sound may repeat once more than signalDelayMs have passed since
  // lastSignalTime (tick counts, ms); NeverMs never passes. Kept across episodes.
  static constexpr uint32_t NeverMs = 0xFFFFFFFFu;
  uint32_t lastSignalTime = 0;
  uint32_t signalDelayMs = NeverMs;
};

// Written by the fuel tick, the slow tick, refuelling and switching the plug-in off;
// reset by the load-time set-up.
extern FuelState Fuel;
