// The library entry: load-time set-up and registration with the host.
#pragma once

#include <cstdint>

#include "platform/host.h"

inline constexpr uint32_t ReasonProcessDetach = 0;
inline constexpr uint32_t ReasonProcessAttach = 1;

// Gives every process-wide record its initial value and locates the entity pool.
// The Windows library runs it once when it is loaded; the headless host runs it
// every time it loads the plug-in, so each load starts from the same state.
void PluginSetUp();

// DllMain's work. Attach registers ScriptMain and the keyboard callback, detach
// unregisters both; nothing is saved. Returns true for every reason.
bool PluginEntry(ModuleHandle module, uint32_t reason);

// The plug-in's own module, as given to PluginEntry at attach.
extern ModuleHandle PluginModule;
