// Refuelling with the jerry can.
#pragma once

// Runs the whole pouring sequence before it returns.
void JerryCanRefuel();
