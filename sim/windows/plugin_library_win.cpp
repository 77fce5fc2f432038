// The real plug-in on Windows: Tankora.asi is copied into the scenario's plug-in
// folder and loaded from there with LoadLibrary, so it finds its settings file beside
// itself as in the game; its DllMain does the load-time set-up and registers with the
// host. The plug-in reads the real GetTickCount; its import of that one function is
// pointed at the host's virtual clock once LoadLibrary returns, so runs are
// frame-exact. (A tick count read inside DllMain would still be the real one, and the
// differential test would show it.)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// winbase.h defines Yield() away; ScriptContext has a member of that name.
#undef Yield

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "run/host.h"
#include "windows/plugin_library_win.h"

namespace sim {

namespace {

struct LoadedLibrary {
  std::filesystem::path source;  // the built Tankora.asi
  const LauncherServices* launcher = nullptr;
  HMODULE module = nullptr;
  ModuleHandle token = nullptr;     // the host's handle for its plug-in
  bool loading = false;             // inside LoadLibrary: the plug-in's DllMain runs
  ModuleHandle registered = nullptr;  // the module the plug-in registered with
};
LoadedLibrary Library;

DWORD WINAPI VirtualTickCount() { return ActiveHost != nullptr ? ActiveHost->TickCount() : 0; }

// Points the module's import of dll!function at replacement. False when the module
// does not import it by name.
bool PatchImport(HMODULE module, const char* dll, const char* function, const void* replacement) {
  auto* base = reinterpret_cast<uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection)) return false;
      slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return true;
    }
  }
  return false;
}

std::string LastErrorText() { return "Windows error " + std::to_string(GetLastError()); }

void NoSetUp() {}

// The host's optional export, getScriptHandleBaseAddress, as a host with or without it:
// its name in this module's export table ends in 'Z', or in 'Y' so that GetProcAddress
// finds nothing. No other export shares the name's start, so the table stays sorted.
bool ShowEntityLookup(bool shown) {
  static const char Name[] = "?getScriptHandleBaseAddress@@YAPEAEH@";
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ShowEntityLookup), &self))
    return false;
  auto* base = reinterpret_cast<uint8_t*>(self);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0) return false;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    auto* name = reinterpret_cast<char*>(base + names[i]);
    if (std::strncmp(name, Name, sizeof Name - 1) != 0 || std::strlen(name) != sizeof Name) continue;
    char* last = name + sizeof Name - 1;
    DWORD protection = 0;
    if (!VirtualProtect(last, 1, PAGE_READWRITE, &protection)) return false;
    *last = shown ? 'Z' : 'Y';
    VirtualProtect(last, 1, protection, &protection);
    return true;
  }
  return false;
}

// Attach loads the library (DllMain attach), detach frees it (DllMain detach).
bool LibraryEntry(ModuleHandle token, uint32_t reason) {
  if (reason == 1) {
    if (Library.module != nullptr) throw std::runtime_error("Tankora.asi is already loaded");
    Library.token = token;
    Library.registered = nullptr;
    // The game program's image carries the pool instruction only when the scenario
    // has an entity pool; the plug-in scans for it in its DllMain.
    const EntityPool& pool = ActiveHost->world().pool;
    const bool withPool = pool.PatternOffset() != 0;  // the model's image has the pattern
    if (!Library.launcher->setPatternPresent(withPool))
      throw std::runtime_error("cannot change the entity-pool instruction: " + LastErrorText());
    // The variable as the model's holds it (scrambled in the newer edition).
    Library.launcher->setPoolAddress(reinterpret_cast<const void*>(static_cast<uintptr_t>(pool.PoolVariableValue())));
    // The vehicle fields' instructions as the model's image holds them for this build,
    // with the pool's instruction of 1.0.3788 from that build on.
    if (!Library.launcher->setFieldCode(pool.FieldCode(), FieldCodeSize, pool.Pool3788InBlock()))
      throw std::runtime_error("cannot change the vehicle fields' instructions: " + LastErrorText());
    if (!ShowEntityLookup(ActiveHost->HasEntityLookup()))
      throw std::runtime_error("cannot change the stand-in host's exports: " + LastErrorText());

    const std::filesystem::path target = ActiveHost->PluginPath();
    std::error_code error;
    std::filesystem::copy_file(Library.source, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) throw std::runtime_error("cannot copy " + Library.source.string() + ": " + error.message());
    Library.loading = true;
    Library.module = LoadLibraryW(target.wstring().c_str());
    Library.loading = false;
    if (Library.module == nullptr) throw std::runtime_error("cannot load " + target.string() + ": " + LastErrorText());
    if (Library.registered != nullptr && Library.registered != Library.module)
      throw std::runtime_error("Tankora.asi registered with a module handle that is not its own");
    if (!PatchImport(Library.module, "KERNEL32.dll", "GetTickCount", reinterpret_cast<const void*>(VirtualTickCount)))
      throw std::runtime_error(target.string() + " imports no GetTickCount from KERNEL32.dll");
  } else if (reason == 0 && Library.module != nullptr) {
    FreeLibrary(Library.module);
    Library.module = nullptr;
  }
  return true;
}

}  // namespace

ModuleHandle HostModuleFor(ModuleHandle module, bool registering) {
  if (registering && Library.loading && Library.registered == nullptr) Library.registered = module;
  return module != nullptr && module == Library.registered ? Library.token : module;
}

void UseTankoraLibrary(const std::filesystem::path& source, const LauncherServices* launcher) {
  Library.source = source;
  Library.launcher = launcher;
}

PluginBinding TankoraLibraryPlugin() { return {NoSetUp, LibraryEntry}; }

}  // namespace sim
