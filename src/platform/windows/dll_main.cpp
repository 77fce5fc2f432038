// The library entry point that Windows calls when the host loads or frees Tankora.asi.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/entry.h"

// Attach: the load-time set-up, then registration with the host. Detach: the host
// forgets the script and the keyboard callback. Thread attach and detach do nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    PluginSetUp();
    PluginEntry(module, ReasonProcessAttach);
  } else if (reason == DLL_PROCESS_DETACH) {
    PluginEntry(module, ReasonProcessDetach);
  }
  return TRUE;
}
