// Refuelling with the jerry can.
#pragma once

// On foot, facing a vehicle whose tank takes fuel, with a can in hand that holds some.
bool JerryCanAvailable();
// Runs the whole pouring sequence before it returns.
void JerryCanRefuel();
