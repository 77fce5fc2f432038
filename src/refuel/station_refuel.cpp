// Station refuelling (filled in with its own work).
#include "refuel/station_refuel.h"

void StationRefuel() {}
