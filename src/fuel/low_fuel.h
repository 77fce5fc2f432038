// The slow tick: the low-fuel watch, station markers, the aspect factor, the
// jerry-can help and the playing character, about every 600 ms.
#pragma once

void SlowTick();
// Markers for every station in the showBlips mode (the highlighted one left alone).
void UpdateStationBlips();
void PlayLowFuelSignal();
