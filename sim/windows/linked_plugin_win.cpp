// Which plug-in the Windows host runs. Scenarios run the real Tankora.asi (loaded by
// plugin_library_win.cpp); the settings checker and the soak run the plug-in's code
// linked into this library, which, as on Linux, takes the tick count, the main module and its own
// file name from the host, and reads and writes its file through the real
// private-profile calls.
#include <string>

#include "core/entry.h"
#include "platform/platform.h"
#include "run/host.h"
#include "windows/plugin_library_win.h"

namespace sim {

namespace {
bool RunLibrary = true;
}  // namespace

// Referenced by the host so the export file is always linked in.
bool HostExportsLinked() { return true; }

void RunTankoraLibrary(bool library) { RunLibrary = library; }

PluginBinding TankoraPlugin() {
  if (RunLibrary) return TankoraLibraryPlugin();
  return {&PluginSetUp, &PluginEntry};
}

}  // namespace sim

uint32_t SystemTickCount() { return sim::ActiveHost->TickCount(); }

ModuleRange MainModuleRange() { return {sim::ActiveHost->ModuleBase(), sim::ActiveHost->ModuleSize()}; }

HostEntityLookup FindHostEntityLookup() { return sim::ActiveHost->HasEntityLookup() ? sim::HostEntityAddress : nullptr; }

std::string ModuleFilePath(ModuleHandle module) { return sim::ActiveHost->ModuleFilePath(module); }
