// tankora-sim.exe: the stand-in game program on Windows. The plug-in scans the game's
// main module for the instruction that loads the entity pool's address, so this
// program carries that instruction in its own code, loading from a variable of its
// own that the host (ScriptHookV.dll) points at the pool of its game model. It also
// keeps a block of its code for the instructions that access the vehicle fields, which
// the host fills with the model's for the scenario's build. Everything else, the
// command line included, runs in the host, which this program loads from the folder
// stand-in-host beside it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "windows/launcher_services.h"

extern "C" {
// The stand-in host loads only into a program that exports this name.
__declspec(dllexport) extern const char TankoraSimProgram[];
const char TankoraSimProgram[] = "tankora-sim";
// The game variable that holds the pool's address.
const void* tankoraEntityPool = nullptr;
// The instruction sequence; never run.
extern const uint8_t tankoraPoolInstruction[];
// The block the vehicle fields' instruction sequences are copied into; never run.
extern const uint8_t tankoraFieldCode[];
}

// mov r9, [rip + tankoraEntityPool]; mov r8d, ecx; mov rax, [r9 + 8]; ret. The
// assembler fills the displacement, relative to the end of the first instruction.
asm(R"(
  .text
  .p2align 4
  .globl tankoraPoolInstruction
tankoraPoolInstruction:
  movq tankoraEntityPool(%rip), %r9
  .byte 0x44, 0x8B, 0xC1
  .byte 0x49, 0x8B, 0x41, 0x08
  ret
  .p2align 4
  .globl tankoraFieldCode
tankoraFieldCode:
  .fill 256, 1, 0xCC
)");

namespace {

constexpr size_t PatternLength = 14;
constexpr size_t FieldCodeSize = 256;
constexpr size_t LastPatternByte = 13;

void SetPoolAddress(const void* pool) { tankoraEntityPool = pool; }

// Without the pool the last byte of the sequence is changed, so the scan finds nothing.
bool SetPatternPresent(bool present) {
  auto* last = const_cast<uint8_t*>(tankoraPoolInstruction + LastPatternByte);
  DWORD oldProtection = 0;
  if (!VirtualProtect(last, 1, PAGE_EXECUTE_READWRITE, &oldProtection)) return false;
  *last = present ? 0x08 : 0x09;
  VirtualProtect(last, 1, oldProtection, &oldProtection);
  FlushInstructionCache(GetCurrentProcess(), last, 1);
  return true;
}

bool SetFieldCode(const uint8_t* bytes, size_t size, size_t poolAt) {
  constexpr size_t PoolInstructionEnd = 7;
  if (size != FieldCodeSize || (poolAt != 0 && poolAt + PoolInstructionEnd > size)) return false;
  auto* block = const_cast<uint8_t*>(tankoraFieldCode);
  DWORD oldProtection = 0;
  if (!VirtualProtect(block, size, PAGE_EXECUTE_READWRITE, &oldProtection)) return false;
  std::memcpy(block, bytes, size);
  if (poolAt != 0) {
    // Both lie in this program's image, well within 2 GiB of each other.
    const auto displacement = static_cast<int32_t>(reinterpret_cast<const uint8_t*>(&tankoraEntityPool) -
                                                   (block + poolAt + PoolInstructionEnd));
    std::memcpy(block + poolAt + 3, &displacement, sizeof displacement);
  }
  VirtualProtect(block, size, oldProtection, &oldProtection);
  FlushInstructionCache(GetCurrentProcess(), block, size);
  return true;
}

// The sequence must be the first in the image, or the plug-in would follow another
// copy's displacement. The sequence itself is the reference, so no second copy of
// its bytes is made here.
const uint8_t* FirstPatternMatch(const uint8_t* base, size_t size) {
  constexpr bool masked[PatternLength] = {false, false, false, true, true, true, true,
                                          false, false, false, false, false, false, false};
  for (size_t start = 0; start + PatternLength <= size; ++start) {
    size_t i = 0;
    while (i < PatternLength && (masked[i] || base[start + i] == tankoraPoolInstruction[i])) ++i;
    if (i == PatternLength) return base + start;
  }
  return nullptr;
}

bool CheckOwnImage() {
  const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const uint8_t* first = FirstPatternMatch(base, nt->OptionalHeader.SizeOfImage);
  if (first == tankoraPoolInstruction) return true;
  std::fprintf(stderr, "tankora-sim: the entity-pool instruction at +0x%llx is not the first in the image (%s)\n",
               static_cast<unsigned long long>(tankoraPoolInstruction - base),
               first ? "another copy comes first" : "not found");
  return false;
}

// The host's command line, from stand-in-host\ScriptHookV.dll beside this program.
using HostMain = int (*)(int argc, char** argv, const LauncherServices* services);
HostMain LoadHost() {
  wchar_t path[MAX_PATH + 64];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    std::fprintf(stderr, "tankora-sim: cannot tell this program's folder (Windows error %lu)\n", GetLastError());
    return nullptr;
  }
  wchar_t* name = std::wcsrchr(path, L'\\');
  std::wcscpy(name ? name + 1 : path, L"stand-in-host\\ScriptHookV.dll");
  const HMODULE host = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (host == nullptr) {
    std::fprintf(stderr, "tankora-sim: cannot load the stand-in host %ls (Windows error %lu); it belongs in the "
                 "folder stand-in-host beside tankora-sim.exe\n", path, GetLastError());
    return nullptr;
  }
  const FARPROC main = GetProcAddress(host, "TankoraSimMain");
  if (main == nullptr) {
    std::fprintf(stderr, "tankora-sim: %ls is not Tankora's stand-in host (no TankoraSimMain)\n", path);
    return nullptr;
  }
  return reinterpret_cast<HostMain>(reinterpret_cast<void (*)()>(main));
}

}  // namespace

int main(int argc, char** argv) {
  if (!CheckOwnImage()) return 70;
  const HostMain hostMain = LoadHost();
  if (hostMain == nullptr) return 70;
  const LauncherServices services = {SetPoolAddress, SetPatternPresent, SetFieldCode};
  return hostMain(argc, argv, &services);
}
