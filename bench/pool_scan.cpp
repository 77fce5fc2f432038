// The scan is timed on real code, not on random bytes or one library tiled over and
// over: a module of tens of MiB of compiled code holds the sequences' common bytes
// (REX prefixes, SSE opcodes) at their real rates and in their real pairs, which is
// what makes a scan slower than a plain read. memchr over the same image for its
// rarest byte reads it at close to the machine's read bandwidth and is the bound.
#include "pool_scan.h"

#include <elf.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "game/vehicle_memory.h"

namespace bench {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of the section of a 64-bit ELF file with the given name; empty when the
// file is not one or has no such section.
std::vector<uint8_t> Section(const std::vector<uint8_t>& file, const char* wanted) {
  Elf64_Ehdr header{};
  if (file.size() < sizeof header) return {};
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return {};
  if (header.e_shentsize != sizeof(Elf64_Shdr)) return {};
  const auto section = [&](size_t i, Elf64_Shdr* s) {
    const size_t at = header.e_shoff + i * sizeof *s;
    if (at + sizeof *s > file.size()) return false;
    std::memcpy(s, file.data() + at, sizeof *s);
    return true;
  };
  Elf64_Shdr names{};
  if (!section(header.e_shstrndx, &names)) return {};
  const size_t length = std::strlen(wanted) + 1;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr s{};
    if (!section(i, &s)) return {};
    const size_t nameAt = names.sh_offset + s.sh_name;
    if (nameAt + length > file.size() || std::memcmp(file.data() + nameAt, wanted, length) != 0) continue;
    if (s.sh_type == SHT_NOBITS || s.sh_offset + s.sh_size > file.size()) return {};
    return {file.begin() + static_cast<std::ptrdiff_t>(s.sh_offset),
            file.begin() + static_cast<std::ptrdiff_t>(s.sh_offset + s.sh_size)};
  }
  return {};
}

// The system's shared libraries, largest first, each file once.
std::vector<std::string> SystemLibraries() {
  std::vector<std::pair<uintmax_t, std::string>> found;
  std::set<std::filesystem::path> seen;
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".so") == std::string::npos) continue;
      std::error_code e;
      const std::filesystem::path real = std::filesystem::canonical(entry.path(), e);
      if (e || !std::filesystem::is_regular_file(real, e) || !seen.insert(real).second) continue;
      found.emplace_back(std::filesystem::file_size(real, e), real.string());
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> paths;
  for (const auto& f : found) paths.push_back(f.second);
  return paths;
}

uint8_t RarestByte(const std::vector<uint8_t>& image) {
  std::array<size_t, 256> counts{};
  for (uint8_t b : image) ++counts[b];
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

// Every sequence the plug-in looks for, once each in the image's last KiB (any byte
// where it takes any), after any occurrence the code itself holds is broken: the scan
// then reads the whole image and has known answers.
std::vector<size_t> PlantSequences(std::vector<uint8_t>& image) {
  size_t count = 0;
  const CodePattern* patterns = VehicleCodeSequences(&count);
  for (size_t i = 0; i < count; ++i) {
    const size_t n = std::strlen(patterns[i].mask);
    for (size_t from = 0;;) {
      const uint8_t* m = FindPatternIn(image.data() + from, image.size() - from, patterns[i].bytes, patterns[i].mask);
      if (m == nullptr) break;
      const size_t at = static_cast<size_t>(m - image.data());
      const size_t fixed = static_cast<size_t>(std::strchr(patterns[i].mask, 'x') - patterns[i].mask);
      image[at + fixed] ^= 0xFF;
      from = at + 1;
    }
    (void)n;
  }
  std::vector<size_t> places;
  size_t at = image.size() - 1024;
  for (size_t i = 0; i < count; ++i) {
    const size_t n = std::strlen(patterns[i].mask);
    for (size_t k = 0; k < n; ++k) image[at + k] = patterns[i].mask[k] == '?' ? 0x11 : patterns[i].bytes[k];
    places.push_back(at);
    at += n + 40;  // room for a displacement read past the sequence
  }
  if (at > image.size()) throw std::runtime_error("the sequences do not fit the image's end");
  return places;
}

ScanTiming Time(std::vector<uint8_t>& image, const std::string& source, size_t dataBytes, int runs) {
  const std::vector<size_t> places = PlantSequences(image);
  size_t count = 0;
  const CodePattern* patterns = VehicleCodeSequences(&count);
  ScanTiming timing;
  timing.source = source;
  timing.imageBytes = image.size();
  timing.dataBytes = dataBytes;
  timing.sequences = count;
  timing.memchrByte = RarestByte(image);
  timing.scanMs = timing.memchrMs = 1e300;
  std::vector<const uint8_t*> found(count);
  for (int run = 0; run < runs; ++run) {
    timing.scanMs = std::min(timing.scanMs, Milliseconds([&] {
      FindPatternsIn(image.data(), image.size(), patterns, count, found.data());
    }));
    for (size_t i = 0; i < count; ++i)
      if (found[i] != image.data() + places[i])
        throw std::runtime_error("the scan found sequence " + std::to_string(i) + " at the wrong place");
    timing.memchrMs = std::min(timing.memchrMs, Milliseconds([&] {
      timing.memchrHits = CountWithMemchr(image.data(), image.size(), timing.memchrByte);
    }));
  }
  return timing;
}

}  // namespace

ScanImages TimeCodeScan(std::vector<std::string> libraries, size_t minBytes, int runs) {
  const bool chosen = !libraries.empty();
  if (!chosen) libraries = SystemLibraries();
  std::vector<uint8_t> code;
  std::vector<uint8_t> data;
  std::string source;
  size_t used = 0;
  for (const std::string& path : libraries) {
    if (code.size() >= minBytes) break;
    const std::vector<uint8_t> file = ReadFile(path);
    const std::vector<uint8_t> text = Section(file, ".text");
    if (text.empty()) {
      if (chosen) throw std::runtime_error(path + ": no .text section in a 64-bit ELF file");
      continue;
    }
    code.insert(code.end(), text.begin(), text.end());
    const std::vector<uint8_t> rodata = Section(file, ".rodata");
    data.insert(data.end(), rodata.begin(), rodata.end());
    source += (used++ == 0 ? "" : ", ") + std::filesystem::path(path).filename().string();
  }
  if (code.size() < minBytes)
    throw std::runtime_error("the libraries hold " + std::to_string(code.size() >> 20) + " MiB of code, not " +
                             std::to_string(minBytes >> 20));
  ScanImages images;
  images.code = Time(code, ".text of " + source, 0, runs);
  // The same code, with as much of the libraries' read-only data before it as there is
  // code, or all of it: a module that starts with data, its first half in the worst case.
  if (data.size() > code.size()) data.resize(code.size());
  const size_t dataBytes = data.size();
  data.insert(data.end(), code.begin(), code.end());
  images.dataFirst = Time(data, ".rodata, then .text, of " + source, dataBytes, runs);
  return images;
}

}  // namespace bench
