// What tankora-sim.exe, the stand-in game program, offers the host in ScriptHookV.dll,
// and the host's entry. A plain C interface: the two modules each carry their own
// copy of the C++ runtime.
#pragma once

#include <cstddef>
#include <cstdint>

struct LauncherServices {
  // Points the program's pool variable at the game model's pool.
  void (*setPoolAddress)(const void* pool);
  // Puts the entity-pool instruction into the program's image or takes it out.
  bool (*setPatternPresent)(bool present);
  // Copies the game model's field code (the vehicle fields' instruction sequences and
  // their decoys) into the block the program keeps for it in its code. poolAt, when
  // not 0, is where in the block the pool instruction of 1.0.3788 lies: its
  // displacement is pointed at the program's pool variable.
  bool (*setFieldCode)(const uint8_t* bytes, size_t size, size_t poolAt);
};

// The host's command line (ScriptHookV.dll).
extern "C" int TankoraSimMain(int argc, char** argv, const LauncherServices* services);
