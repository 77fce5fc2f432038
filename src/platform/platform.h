// What the plug-in uses of the operating system: the tick count, the game's main
// module, the plug-in's own file name and the private-profile (INI) calls.
// Windows: the real calls (platform/windows). Linux: the headless host provides the
// tick count and the module facts; the INI calls are our own (platform/posix).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host.h"

// Milliseconds since start, wrapping at 2^32 (GetTickCount). The plug-in reads it
// through TickCount (core/session_record.h), which records it.
uint32_t SystemTickCount();
uint32_t TickCount();

// The game's main module image: the range the entity-pool scan covers.
struct ModuleRange {
  const uint8_t* base = nullptr;
  size_t size = 0;
};
ModuleRange MainModuleRange();

// The host's own entity lookup, getScriptHandleBaseAddress: the object address behind
// a script handle, null for none. Looked up in the host's module at run time, since
// older hosts do not export it; null then.
using HostEntityLookup = uint8_t* (*)(int32_t handle);
HostEntityLookup FindHostEntityLookup();

// Full file name of the given module (the plug-in's own), however long.
std::string ModuleFilePath(ModuleHandle module);

// The log file. LogFileCreate makes it empty (or new); LogFileAppend adds bytes at its
// end. False when the file could not be written.
bool LogFileCreate(const char* path);
bool LogFileAppend(const char* path, const char* bytes, size_t size);
// Reads at most capacity bytes of the file into `into`: the number read, or
// FileUnreadable when the file cannot be opened.
inline constexpr size_t FileUnreadable = static_cast<size_t>(-1);
size_t ReadFileInto(const char* path, char* into, size_t capacity);
// True when the file exists and can be opened for reading.
bool FileReadable(const char* path);

// Private-profile access. A missing file, section or key gives the default.
int32_t ProfileReadInt(const char* path, const char* section, const char* key, int32_t fallback);
// At most 63 bytes of the value.
std::string ProfileReadString(const char* path, const char* section, const char* key, const char* fallback);
// False when the file could not be written.
bool ProfileWriteString(const char* path, const char* section, const char* key, const char* value);
// The section's key lines in one read of the file (ProfileSection in
// platform/profile_text.h): a load reads a few hundred keys, and each single-key call
// reads the whole file again. Empty for a missing file or section.
struct ProfileSection;
ProfileSection ProfileReadSection(const char* path, const char* section);
// Why the last ProfileWriteString that returned false failed, in words a player can
// act on ("the file is read-only: ...").
std::string ProfileWriteFailure();
