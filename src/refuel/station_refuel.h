// Refuelling at a gas station, paid from the character's cash.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "fuel/tank.h"
#include "game/game_ops.h"
#include "ui/hud.h"

inline constexpr int32_t CharacterCount = 3;

struct RefuelState {
  // The playable character the player is, 0 to CharacterCount - 1: whose cash pays.
  int32_t characterIndex = 0;
  // Dollars each playable character owes for fuel but has not yet been charged: the
  // fraction of a dollar left after the last charge, or the whole amount while the cash
  // stat can't be read or is at its bound. Carried from one step, station and vehicle
  // to the next, and charged only to that character's own cash.
  std::array<float, CharacterCount> unpaidCost = {};
  // The hash of each playable character's cash stat, asked of the game on first use.
  std::array<std::optional<uint32_t>, CharacterCount> cashStatHash = {};
  // The last refuelling step: the vehicle it filled and the fuel tick it ran in (the
  // count of fuel ticks run before it). The burn of the next tick does not run that
  // tank dry: a pump is filling it.
  GameHandle stepVehicle = 0;
  uint32_t stepTick = 0;
  // The progress and "full" notes, posted once and kept while refuelling asks for them
  // every tick. The "full" note is forgotten (not removed) away from a station, so the
  // next station tells it again.
  KeptNote progressNote;
  KeptNote fullNote;
};
// Written by RefuelStep; reset by the load-time set-up.
extern RefuelState Refuel;

// One fuel tick at a station: the trigger mode decides on the help text and the step.
void StationRefuel(TickTank& tank);
// Adds fuel at 6 litres a second, or fills the tank at once, and charges for it.
void RefuelStep(TickTank& tank);
// Works out the playing character from the player ped's model (the slow tick, and each
// charge).
void UpdateCharacterIndex();
// Adds delta to the current character's cash stat, the sum kept in the 32-bit range.
// Returns what was added: 0 when the stat can't be read, less than asked at a bound.
int64_t AddCash(int32_t delta);
