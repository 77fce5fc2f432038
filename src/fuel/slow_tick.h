// The slow tick: the low-fuel watch, the aspect factor, the empty special tank, the
// jerry-can help, the playing character and the station markers, about every 600 ms.
#pragma once

// On every 12th fuel tick (TimedTick, core/loop.h).
void SlowTick();
