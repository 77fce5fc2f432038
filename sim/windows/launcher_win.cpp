// tankora-sim.exe: the stand-in game program on Windows. The plug-in scans the game's
// main module for the instruction that loads the entity pool's address, so this
// program carries that instruction in its own code, loading from a variable of its
// own that the host (ScriptHookV.dll) points at the pool of its game model. Everything
// else, the command line included, runs in the host.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "windows/launcher_services.h"

extern "C" {
// The game variable that holds the pool's address.
const void* tankoraEntityPool = nullptr;
// The instruction sequence; never run.
extern const uint8_t tankoraPoolInstruction[];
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
)");

namespace {

constexpr size_t PatternLength = 14;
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

}  // namespace

int main(int argc, char** argv) {
  if (!CheckOwnImage()) return 70;
  const LauncherServices services = {SetPoolAddress, SetPatternPresent};
  return TankoraSimMain(argc, argv, &services);
}
