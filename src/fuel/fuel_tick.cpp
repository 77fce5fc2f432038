// The fuel tick (filled in with the fuel model).
#include "fuel/fuel_tick.h"

#include "fuel/fuel_state.h"

FuelState Fuel = {};

void FuelTick() {}
float ComputeConsumption() { return 0.0f; }
