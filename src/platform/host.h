// What the plug-in uses of the script-hook host, in our own words.
//
// The Linux build gets these from the headless host (sim/), which links the
// plug-in statically. The Windows build imports them from ScriptHookV.dll, where
// they carry MSVC-decorated names; platform/windows binds our names to those.
#pragma once

#include <cstdint>

using ModuleHandle = void*;
using ScriptFunction = void (*)();

// key: Windows virtual-key code; the four flags are 0 or non-zero.
using KeyboardCallback = void (*)(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended,
                                  int32_t isWithAlt, int32_t wasDownBefore, int32_t isUpNow);

extern "C" {
// The host later calls fn once on its script context; fn never returns.
void scriptRegister(ModuleHandle module, ScriptFunction fn);
void scriptUnregister(ModuleHandle module);
// Yields to the game: 0 resumes on the next frame, otherwise after that many ms.
void scriptWait(uint32_t ms);
void keyboardHandlerRegister(KeyboardCallback callback);
void keyboardHandlerUnregister(KeyboardCallback callback);
// One game operation: init with its hash, one push per argument, then call.
// The returned area stays valid until the next init.
void nativeInit(uint64_t hash);
void nativePush64(uint64_t value);
uint64_t* nativeCall();
// The game's build number as the host counts it.
int32_t getGameVersion();
}
