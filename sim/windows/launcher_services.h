// What tankora-sim.exe, the stand-in game program, offers the host in ScriptHookV.dll,
// and the host's entry. A plain C interface: the two modules each carry their own
// copy of the C++ runtime.
#pragma once

#include <cstdint>

struct LauncherServices {
  // Points the program's pool variable at the game model's pool.
  void (*setPoolAddress)(const void* pool);
  // Puts the entity-pool instruction into the program's image or takes it out.
  bool (*setPatternPresent)(bool present);
};

// The host's command line (ScriptHookV.dll).
extern "C" int TankoraSimMain(int argc, char** argv, const LauncherServices* services);
