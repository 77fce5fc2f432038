// What the linker-wrapped entry points (hooks.cpp) record: callgrind's collection
// switched to the plug-in's own code, and the game calls of each fuel and slow tick.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Which of the plug-in's code callgrind collects while a window is open.
enum class Collect { Frames, FuelTicks, SlowTicks };

// Game calls (trace lines) made by each fuel tick and slow tick of the open window.
struct TickCalls {
  std::vector<uint32_t> fuelTicks;
  std::vector<uint32_t> slowTicks;
  std::vector<uint32_t> roadQueriesPerSlowTick;  // TravelDistanceBetweenPoints calls
  std::vector<std::pair<size_t, size_t>> tickLines;  // trace lines [first, end) of each tick
  std::vector<uint32_t> allocationsPerFrame;  // the plug-in's heap allocations, one entry a script frame
};

// Private-profile calls (reads and writes of the settings file) the last plug-in made
// at load, from the start of ScriptMain to its first wait.
uint32_t ProfileCallsAtLoad();
// The plug-in's heap allocations over the same span (operator new, counted by the
// bench program's own replacement).
uint32_t AllocationsAtLoad();
void CountAllocation();

// Zeroes callgrind's counters and starts recording ticks; the host must not be inside
// the script context.
void OpenWindow(Collect what);
// Writes callgrind's counters as a dump named label and stops recording.
TickCalls CloseWindow(const std::string& label);

}  // namespace bench
