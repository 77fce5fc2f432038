// The slow tick: the low-fuel watch, about every 600 ms.
#pragma once

void SlowTick();
