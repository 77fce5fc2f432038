// Consumption and the 50 ms fuel tick.
#pragma once

void FuelTick();
// Consumption factor from the current vehicle's engine values.
float ComputeConsumption();
