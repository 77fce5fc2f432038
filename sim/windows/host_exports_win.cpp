// The nine host operations that ScriptHookV.dll exports (under the decorated names
// of ScriptHookV-standin.def), passed to the running host.
//
// Two things differ from the Linux host, where the plug-in is linked in. The plug-in
// registers with its real module handle, which is known only once it calls in from
// its DllMain; the library that is being loaded is taken to be that module and
// stands for the host's module token. And no C++ exception may leave these functions
// outside the script context: a fault is recorded by the host (Error()), and the call
// returns normally to the plug-in, whose DllMain runs inside the Windows loader.
#include <cstdint>
#include <cstdlib>

#include "run/host.h"
#include "windows/plugin_library_win.h"

namespace {

alignas(16) uint64_t FaultResult[32] = {};

sim::Host& Active() {
  if (sim::ActiveHost == nullptr) {
    // Only the loaded plug-in calls in, and only while a host runs.
    std::abort();
  }
  return *sim::ActiveHost;
}

template <typename F>
void Guarded(F call) {
  try {
    call();
  } catch (const sim::HostFault&) {
  }
}

}  // namespace

extern "C" {

void scriptRegister(ModuleHandle module, ScriptFunction fn) {
  Guarded([&] { Active().ScriptRegister(sim::HostModuleFor(module, true), fn); });
}
void scriptUnregister(ModuleHandle module) {
  Guarded([&] { Active().ScriptUnregister(sim::HostModuleFor(module, false)); });
}
void scriptWait(uint32_t ms) {
  Guarded([&] { Active().ScriptWait(ms); });
}
void keyboardHandlerRegister(KeyboardCallback callback) {
  Guarded([&] { Active().KeyboardHandlerRegister(callback); });
}
void keyboardHandlerUnregister(KeyboardCallback callback) {
  Guarded([&] { Active().KeyboardHandlerUnregister(callback); });
}
void nativeInit(uint64_t hash) {
  Guarded([&] { Active().NativeInit(hash); });
}
void nativePush64(uint64_t value) {
  Guarded([&] { Active().NativePush64(value); });
}
uint64_t* nativeCall() {
  uint64_t* result = FaultResult;
  Guarded([&] { result = Active().NativeCall(); });
  return result;
}
int32_t getGameVersion() { return Active().GameVersion(); }
uint8_t* getScriptHandleBaseAddress(int32_t handle) { return Active().EntityAddress(handle); }

}  // extern "C"

uint8_t* sim::HostEntityAddress(int32_t handle) { return getScriptHandleBaseAddress(handle); }
