// Jerry-can refuelling (filled in with its own work).
#include "refuel/jerry_can.h"

void JerryCanRefuel() {}
