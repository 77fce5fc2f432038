// Consumption and the 50 ms fuel tick.
#pragma once

#include <string_view>

// Posted once per load, in a notification slot of its own, when the plug-in runs in safe
// mode, whatever the reason (Tankora.log names it): without vehicle memory an empty tank
// cannot stop the engine.
inline constexpr const char* UnknownGameText =
    "Tankora does not recognise this game version: an empty tank cannot stop the car.";
static_assert(std::string_view(UnknownGameText).size() < 99);

void FuelTick();
// Consumption factor from the current vehicle's engine values.
float ComputeConsumption();
