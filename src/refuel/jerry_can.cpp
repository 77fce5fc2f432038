// Jerry-can refuelling (filled in with its own work).
#include "refuel/jerry_can.h"

bool JerryCanAvailable() { return false; }
void JerryCanRefuel() {}
