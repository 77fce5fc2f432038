// The entity-pool scan against memchr, on a large buffer of real machine code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

struct ScanTiming {
  std::string source;       // where the code came from
  size_t codeBytes = 0;     // size of that code section
  size_t bufferBytes = 0;
  uint8_t memchrByte = 0;   // the rarest byte of the code, which memchr looks for
  size_t memchrHits = 0;
  double scanMs = 0.0;      // best of the runs
  double memchrMs = 0.0;
  double Ratio() const { return memchrMs > 0.0 ? scanMs / memchrMs : 0.0; }
};

// Tiles the .text section of the ELF file library over bufferBytes, makes sure the
// pool pattern occurs only in its last 14 bytes, and times FindPatternIn and a memchr
// pass over the same buffer, runs times each, alternating. Throws on a bad file or a
// wrong scan result.
ScanTiming TimePoolScan(const std::string& library, size_t bufferBytes, int runs);

}  // namespace bench
