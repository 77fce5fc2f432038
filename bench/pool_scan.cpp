// The scan is timed on code, not on random bytes: real code holds the pattern's first
// byte (0x4C, a REX prefix) every few dozen bytes, which is what makes a scan slower
// than a plain read. memchr over the same buffer for the code's rarest byte reads it
// at close to the machine's read bandwidth and is the bound.
#include "pool_scan.h"

#include <elf.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "game/vehicle_memory.h"

namespace bench {
namespace {

// The pool's load instruction as the plug-in looks for it (the displacement is any).
constexpr std::array<uint8_t, 14> PoolPattern = {0x4C, 0x8B, 0x0D, 0x00, 0x00, 0x00, 0x00,
                                                 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};
constexpr char PoolMask[] = "xxx????xxxxxxx";

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of the section named ".text" of a 64-bit ELF file.
std::vector<uint8_t> TextSection(const std::string& path) {
  const std::vector<uint8_t> file = ReadFile(path);
  const auto fail = [&](const char* what) { return std::runtime_error(path + ": " + what); };
  Elf64_Ehdr header{};
  if (file.size() < sizeof header) throw fail("not an ELF file");
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    throw fail("not a 64-bit ELF file");
  const auto section = [&](size_t i) {
    Elf64_Shdr s{};
    const size_t at = header.e_shoff + i * sizeof s;
    if (header.e_shentsize != sizeof s || at + sizeof s > file.size()) throw fail("bad section table");
    std::memcpy(&s, file.data() + at, sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    const size_t nameAt = names.sh_offset + s.sh_name;
    if (nameAt + 6 > file.size() || std::memcmp(file.data() + nameAt, ".text", 6) != 0) continue;
    if (s.sh_offset + s.sh_size > file.size() || s.sh_size < PoolPattern.size()) throw fail("bad .text section");
    return {file.begin() + static_cast<std::ptrdiff_t>(s.sh_offset),
            file.begin() + static_cast<std::ptrdiff_t>(s.sh_offset + s.sh_size)};
  }
  throw fail("no .text section");
}

uint8_t RarestByte(const std::vector<uint8_t>& code) {
  std::array<size_t, 256> counts{};
  for (uint8_t b : code) ++counts[b];
  return static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
}

size_t CountWithMemchr(const uint8_t* data, size_t size, uint8_t byte) {
  size_t hits = 0;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  while (p < end) {
    const void* next = std::memchr(p, byte, static_cast<size_t>(end - p));
    if (next == nullptr) break;
    ++hits;
    p = static_cast<const uint8_t*>(next) + 1;
  }
  return hits;
}

template <typename Work>
double Milliseconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ScanTiming TimePoolScan(const std::string& library, size_t bufferBytes, int runs) {
  const std::vector<uint8_t> code = TextSection(library);
  if (bufferBytes < code.size()) bufferBytes = code.size();
  std::vector<uint8_t> buffer(bufferBytes);
  for (size_t at = 0; at < bufferBytes; at += code.size())
    std::memcpy(buffer.data() + at, code.data(), std::min(code.size(), bufferBytes - at));

  // Any occurrence in the code itself is broken, and one is put at the very end, so the
  // scan reads the whole buffer and has a known answer.
  const size_t last = bufferBytes - PoolPattern.size();
  for (size_t from = 0;;) {
    const uint8_t* m = FindPatternIn(buffer.data() + from, bufferBytes - from, PoolPattern.data(), PoolMask);
    if (m == nullptr) break;
    buffer[static_cast<size_t>(m - buffer.data())] = 0x90;
    from = static_cast<size_t>(m - buffer.data()) + 1;
  }
  std::memcpy(buffer.data() + last, PoolPattern.data(), PoolPattern.size());

  ScanTiming timing;
  timing.source = ".text of " + library;
  timing.codeBytes = code.size();
  timing.bufferBytes = bufferBytes;
  timing.memchrByte = RarestByte(code);
  timing.scanMs = timing.memchrMs = 1e300;
  for (int run = 0; run < runs; ++run) {
    const uint8_t* found = nullptr;
    timing.scanMs = std::min(timing.scanMs, Milliseconds([&] {
      found = FindPatternIn(buffer.data(), bufferBytes, PoolPattern.data(), PoolMask);
    }));
    if (found != buffer.data() + last) throw std::runtime_error("the pool scan found the pattern at the wrong place");
    timing.memchrMs = std::min(timing.memchrMs, Milliseconds([&] {
      timing.memchrHits = CountWithMemchr(buffer.data(), bufferBytes, timing.memchrByte);
    }));
  }
  return timing;
}

}  // namespace bench
