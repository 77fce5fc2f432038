// Vehicle tank state: set-up on first sight, and the fraction read and written
// with the game's own fuel level kept in step.
#include "fuel/tank.h"

#include <array>

#include "config/settings.h"
#include "core/loop.h"
#include "game/vehicle_memory.h"
#include "ui/hud.h"

namespace {

// DECOR_IS_REGISTERED_AS_TYPE's types (citizenfx/natives DECORATOR/DecorIsRegisteredAsType.md).
constexpr int32_t DecorFloat = 1;
constexpr int32_t DecorInt = 3;
struct DecoratorUse {
  const char* name;
  int32_t type;
};
constexpr std::array<DecoratorUse, 4> Decorators = {{{StateDecorator, DecorInt},
                                                     {CapacityDecorator, DecorFloat},
                                                     {FractionDecorator, DecorFloat},
                                                     {SharedFractionDecorator, DecorFloat}}};
constexpr uint8_t TankDecoratorBits = 0x7;  // the first three
constexpr uint8_t SharedDecoratorBit = 0x8;

}  // namespace

void CheckDecorators() {
  Fuel.missingDecorators = 0;
  for (size_t i = 0; i < Decorators.size(); ++i)
    if (!DecorIsRegisteredAsType(Decorators[i].name, Decorators[i].type))
      Fuel.missingDecorators = static_cast<uint8_t>(Fuel.missingDecorators | (1u << i));
  if (Fuel.missingDecorators == 0) return;
  const std::string notice = "Tankora: the game has no decorator " + MissingDecoratorNames() +
                             (HasTankDecorators() ? "; the fuel level is not shared." : "; no fuel tanks.");
  ReplaceNotification(Fuel.decoratorNoteHandle, notice.c_str());
}

bool HasTankDecorators() { return (Fuel.missingDecorators & TankDecoratorBits) == 0; }
bool HasSharedDecorator() { return (Fuel.missingDecorators & SharedDecoratorBit) == 0; }

std::string MissingDecoratorNames() {
  std::string names;
  for (size_t i = 0; i < Decorators.size(); ++i) {
    if ((Fuel.missingDecorators & (1u << i)) == 0) continue;
    if (!names.empty()) names += ", ";
    names += Decorators[i].name;
  }
  return names;
}

void SetTankState(GameHandle vehicle, TankState state) {
  DecorSetInt(vehicle, StateDecorator, static_cast<int32_t>(state));
}

TankState GetTankState(GameHandle vehicle) { return static_cast<TankState>(DecorGetInt(vehicle, StateDecorator)); }

void SetTankCapacity(GameHandle vehicle, float capacity) { DecorSetFloat(vehicle, CapacityDecorator, capacity); }

void InitTank(GameHandle vehicle) {
  if (vehicle == 0) return;
  if (HasNoFuelSystem(GetVehicleClass(vehicle))) {
    SetTankState(vehicle, TankState::None);
    return;
  }
  const float level = ReadVehicleFuelLevel(vehicle);
  float capacity = DefaultCapacity;
  if (level != 0.0f) {
    SetTankState(vehicle, TankState::Standard);
    capacity = level;
  } else if (ReadVehicleTankFlag(vehicle) == 1) {
    SetTankState(vehicle, TankState::Special);
    capacity = SpecialCapacity;
  } else {
    SetTankState(vehicle, TankState::Standard);
  }
  SetTankCapacity(vehicle, capacity);
  // A pseudo-random start, 0.5 to 0.995 in steps of 0.005.
  const float remainder = static_cast<float>(Loop.lastFuelTick % 100);
  WriteFuelFraction(vehicle, remainder * 0.5f * 0.01f + 0.5f);
}

// Without its decorators no tank is set up: each tick would set it up again, and write
// what the game reads of an unregistered capacity (0) into the vehicle's fuel level.
TankState EnsureTankState(GameHandle vehicle) {
  if (!HasTankDecorators()) return TankState::None;
  if (!DecorExistOn(vehicle, StateDecorator)) InitTank(vehicle);
  return GetTankState(vehicle);
}

bool EnsureTank(GameHandle vehicle) { return EnsureTankState(vehicle) != TankState::None; }

void WriteFuelFraction(GameHandle vehicle, float fraction) {
  DecorSetFloat(vehicle, FractionDecorator, fraction);
  const float capacity = DecorGetFloat(vehicle, CapacityDecorator);
  WriteVehicleFuelLevel(vehicle, capacity * fraction);
}

namespace {

// A tank without a usable capacity (its decorator lost or overwritten by someone
// else) cannot be measured by the game's level: dividing by it would turn the
// fraction into infinity or NaN.
float FractionOf(GameHandle vehicle, float capacity, float stored) {
  if (!(capacity > 0.0f)) return stored;
  const float game = ReadVehicleFuelLevel(vehicle) / capacity;
  if (Config.repairAndRefuel == 0 && game > stored) return stored;
  if (capacity == SpecialCapacity || capacity == DefaultCapacity) return stored;
  return game;
}

}  // namespace

float ReadFuelFraction(GameHandle vehicle) {
  const float capacity = DecorGetFloat(vehicle, CapacityDecorator);
  const float stored = DecorGetFloat(vehicle, FractionDecorator);
  return FractionOf(vehicle, capacity, stored);
}

TickTank OpenTickTank(GameHandle vehicle, TankState state) {
  TickTank tank;
  tank.vehicle = vehicle;
  tank.state = state;
  tank.capacity = DecorGetFloat(vehicle, CapacityDecorator);
  tank.stored = DecorGetFloat(vehicle, FractionDecorator);
  return tank;
}

float TickTankFraction(const TickTank& tank) { return FractionOf(tank.vehicle, tank.capacity, tank.stored); }

void SetTickTankFraction(TickTank& tank, float fraction) {
  tank.stored = fraction;
  tank.isStoredChanged = true;
  WriteVehicleFuelLevel(tank.vehicle, tank.capacity * fraction);
}

void CloseTickTank(const TickTank& tank) {
  if (tank.isStoredChanged) DecorSetFloat(tank.vehicle, FractionDecorator, tank.stored);
}
