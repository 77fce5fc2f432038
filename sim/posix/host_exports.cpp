// The host operations and platform facts the plug-in links against on Linux: each
// forwards to the running headless host.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "run/host.h"

namespace sim {

namespace {
// The host is set at the end of a Host's constructor and cleared in its destructor after Unload,
// so calls the plug-in makes while detaching still arrive. Outside that span the process aborts,
// naming the call.
Host& Active(const char* what) {
  if (!ActiveHost) {
    std::fprintf(stderr, "tankora-sim: %s called with no host running\n", what);
    std::abort();
  }
  return *ActiveHost;
}
}  // namespace

uint8_t* HostEntityAddress(int32_t handle) { return Active("getScriptHandleBaseAddress").EntityAddress(handle); }

// Referenced by the host so this file is always linked in.
bool HostExportsLinked() { return true; }

}  // namespace sim

using sim::Active;

extern "C" {
void scriptRegister(ModuleHandle module, ScriptFunction fn) { Active("scriptRegister").ScriptRegister(module, fn); }
void scriptUnregister(ModuleHandle module) { Active("scriptUnregister").ScriptUnregister(module); }
// Comes back in a later frame. At unload the host throws ScriptUnwind out of this call to unwind
// the script's stack, so exceptions must be able to pass through here.
void scriptWait(uint32_t ms) { Active("scriptWait").ScriptWait(ms); }
void keyboardHandlerRegister(KeyboardCallback callback) {
  Active("keyboardHandlerRegister").KeyboardHandlerRegister(callback);
}
void keyboardHandlerUnregister(KeyboardCallback callback) {
  Active("keyboardHandlerUnregister").KeyboardHandlerUnregister(callback);
}
void nativeInit(uint64_t hash) { Active("nativeInit").NativeInit(hash); }
void nativePush64(uint64_t value) { Active("nativePush64").NativePush64(value); }
uint64_t* nativeCall() { return Active("nativeCall").NativeCall(); }
int32_t getGameVersion() { return Active("getGameVersion").GameVersion(); }
}

// More than a clock read: inside the script it counts as a call, and in a replay the value comes
// from ReplayTick.
uint32_t SystemTickCount() { return Active("TickCount").TickCount(); }

ModuleRange MainModuleRange() {
  sim::Host& host = Active("MainModuleRange");
  return {host.ModuleBase(), host.ModuleSize()};
}

// Null when the host has no entity lookup. The returned function finds the active host anew on
// each call, so it isn't tied to this one.
HostEntityLookup FindHostEntityLookup() {
  return Active("FindHostEntityLookup").HasEntityLookup() ? sim::HostEntityAddress : nullptr;
}

std::string ModuleFilePath(ModuleHandle module) { return Active("ModuleFilePath").ModuleFilePath(module); }
