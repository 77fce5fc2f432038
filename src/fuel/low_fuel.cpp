// The low-fuel watch (filled in with its own work).
#include "fuel/low_fuel.h"

void SlowTick() {}
void UpdateStationBlips() {}
void PlayLowFuelSignal() {}
void UpdateCharacterIndex() {}
