// The real Tankora.asi as the plug-in of the Windows host.
#pragma once

#include <filesystem>

#include "run/sim.h"
#include "windows/launcher_services.h"

namespace sim {

// Which Tankora.asi to load, and the game program's services for the entity pool.
void UseTankoraLibrary(const std::filesystem::path& source, const LauncherServices* launcher);
// Loads the library at attach (its DllMain runs the set-up) and frees it at detach.
PluginBinding TankoraLibraryPlugin();

// TankoraPlugin() gives the library (true, scenarios) or the plug-in's code linked
// into the host (false, the settings checker).
void RunTankoraLibrary(bool library);

// The host's handle for a module handle the plug-in passes in: the loaded library
// stands for the host's module token. The first registration during the load names
// the library's module (its DllMain runs before LoadLibrary returns).
ModuleHandle HostModuleFor(ModuleHandle module, bool registering);

}  // namespace sim
