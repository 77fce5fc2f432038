// The host's command line, as tankora-sim.exe runs it: scenarios against the real
// Tankora.asi beside the program, `settings` and `soak` with the plug-in's code linked
// in here.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// winbase.h defines Yield() away; ScriptContext has a member of that name.
#undef Yield

#include <cstring>
#include <filesystem>
#include <string>

#include "cli.h"
#include "windows/launcher_services.h"
#include "windows/plugin_library_win.h"

namespace {

std::filesystem::path ProgramFolder() {
  std::wstring name(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace

// The settings checker and the soak read the plug-in's own records (its settings, its
// fuel state), so they run the plug-in's code linked in here, as on Linux; a scenario
// runs the real Tankora.asi.
extern "C" int TankoraSimMain(int argc, char** argv, const LauncherServices* services) {
  bool linkedCopy = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "settings") == 0 || std::strcmp(argv[i], "soak") == 0) linkedCopy = true;
  sim::RunTankoraLibrary(!linkedCopy);
  sim::UseTankoraLibrary(ProgramFolder() / "Tankora.asi", services);
  return sim::RunCli(argc, argv);
}
