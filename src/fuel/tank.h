// The tank each vehicle carries in three decorators: state, capacity and fraction.
#pragma once

#include <string>

#include "fuel/fuel_state.h"
#include "game/game_ops.h"

inline constexpr const char* StateDecorator = "CC_iState";                    // integer TankState
inline constexpr const char* CapacityDecorator = "CC_fInfluenceShouting";     // float, litres
inline constexpr const char* FractionDecorator = "CC_fInfluenceDirectThreat";  // float, 0..1
// A copy of the current vehicle's fraction for other plug-ins, while sharing is on.
inline constexpr const char* SharedFractionDecorator = "CokeInPossession";

// Asks the game once a load, on the script, whether it has registered each of the four
// decorators with its type (the game's start-up script does; another build or a script
// mod that replaces it may not). Without one of the three of the tank no vehicle gets a
// tank, so nothing is written to a game's fuel level; without the shared one the
// fraction is not published. A lack is told once in a notice.
void CheckDecorators();
bool HasTankDecorators();
bool HasSharedDecorator();
// The names the game lacked at the check, comma-separated; empty when it has all.
std::string MissingDecoratorNames();

// The game's vehicle classes that get no tank: 13 to 16 (cycles, boats, helicopters,
// planes) and 21 (trains).
inline constexpr bool HasNoFuelSystem(int32_t vehicleClass) {
  return (vehicleClass >= 13 && vehicleClass <= 16) || vehicleClass == 21;
}

void SetTankState(GameHandle vehicle, TankState state);
TankState GetTankState(GameHandle vehicle);
void SetTankCapacity(GameHandle vehicle, float capacity);

// Sets a tank up on a vehicle seen for the first time: state by class, capacity from
// the game's own level (or a default), and a starting fraction of 0.5 to 0.995
// taken from the loop's clock. A handle of 0 is ignored.
void InitTank(GameHandle vehicle);

// The callers' rule: sets the tank up if the vehicle has no state yet, then tells
// whether the vehicle has a tank (state not None).
bool EnsureTank(GameHandle vehicle);
// The same, giving the state.
TankState EnsureTankState(GameHandle vehicle);

// Stores the fraction and sets the game's own level to capacity x fraction.
void WriteFuelFraction(GameHandle vehicle, float fraction);

// The tank's fraction. The game's own level counts only for a tank whose capacity
// came from the game: a fall below the stored fraction is always taken over, a rise
// (a repair) only while repairAndRefuel is 1. Not limited to 1.0.
float ReadFuelFraction(GameHandle vehicle);

// A tank read once for a whole fuel tick: nothing else runs on the script between its
// steps, so its decorators keep their values until the tick writes them.
struct TickTank {
  GameHandle vehicle = 0;
  TankState state = TankState::None;
  float capacity = 0.0f;  // litres, from the decorator
  float stored = 0.0f;    // the fraction decorator, as the tick leaves it
  bool isStoredChanged = false;
};
// Reads the capacity and the stored fraction (in ReadFuelFraction's order).
TickTank OpenTickTank(GameHandle vehicle, TankState state);
// ReadFuelFraction's answer for the tank as the tick has left it.
float TickTankFraction(const TickTank& tank);
// WriteFuelFraction within the tick: the game's level at once, the decorator by
// CloseTickTank, written once however many steps changed it.
void SetTickTankFraction(TickTank& tank, float fraction);
void CloseTickTank(const TickTank& tank);
