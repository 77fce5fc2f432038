// Refuelling with the jerry can.
#pragma once

#include <cstdint>

// The context action (INPUT_CONTEXT): pressed with the help shown it starts the pour,
// and the pour goes on while it is held.
inline constexpr int32_t JerryCanControl = 51;

// On foot, facing a vehicle whose tank takes fuel, with a can in hand that holds some.
bool JerryCanAvailable();
// Runs the whole pouring sequence before it returns.
void JerryCanRefuel();
