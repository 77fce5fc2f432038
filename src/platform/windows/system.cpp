// The tick count, the game's main module and the plug-in's own file name, from Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"

uint32_t SystemTickCount() { return GetTickCount(); }

ModuleRange MainModuleRange() {
  MODULEINFO info = {};
  static_assert(sizeof(MODULEINFO) == 24);
  if (!K32GetModuleInformation(GetCurrentProcess(), GetModuleHandleA(nullptr), &info, sizeof info)) return {};
  return {static_cast<const uint8_t*>(info.lpBaseOfDll), static_cast<size_t>(info.SizeOfImage)};
}

// The host's module is the one that loaded the plug-in, under its own name; the
// export's name is the one its compiler gives BYTE* getScriptHandleBaseAddress(int).
HostEntityLookup FindHostEntityLookup() {
  const HMODULE host = GetModuleHandleA("ScriptHookV.dll");
  if (host == nullptr) return nullptr;
  const FARPROC lookup = GetProcAddress(host, "?getScriptHandleBaseAddress@@YAPEAEH@Z");
  return reinterpret_cast<HostEntityLookup>(reinterpret_cast<void (*)()>(lookup));
}

// The wide form, as UTF-8: a folder name outside the system's code page stays whole.
// GetModuleFileNameW cuts a name that does not fit and then fills the whole buffer,
// so the buffer doubles until the name and its terminating zero fit. Windows paths
// end at 32767 characters; past that the name is given up as empty.
std::string ModuleFilePath(ModuleHandle module) {
  constexpr DWORD LongestPath = 32768;
  std::wstring name(MAX_PATH, L'\0');
  while (true) {
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return Utf8FromWide(name);
    }
    if (name.size() >= LongestPath) return {};
    name.resize(name.size() * 2);
  }
}
