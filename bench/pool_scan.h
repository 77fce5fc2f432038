// The scan of the game's code (every sequence the plug-in looks for, in one pass)
// against memchr, on a large image of real machine code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ScanTiming {
  std::string source;       // where the code came from
  size_t imageBytes = 0;
  size_t dataBytes = 0;     // of which data at the start
  size_t sequences = 0;     // how many the scan looks for
  uint8_t memchrByte = 0;   // the rarest byte of the image, which memchr looks for
  size_t memchrHits = 0;
  double scanMs = 0.0;      // best of the runs
  double memchrMs = 0.0;
  double Ratio() const { return memchrMs > 0.0 ? scanMs / memchrMs : 0.0; }
};

struct ScanImages {
  ScanTiming code;      // the libraries' code alone
  ScanTiming dataFirst; // the same with their read-only data before it
};

// Builds an image of at least minBytes from the .text sections of the given ELF files
// (each once, in order, as many as it takes; none given: the largest shared libraries
// of the system's library folder), puts every sequence the plug-in looks for into it
// once near its end, and times the plug-in's scan and a memchr pass over it, runs
// times each, alternating; then the same with the libraries' .rodata before the code,
// as a module that starts with data. Throws on a bad file or a wrong scan result.
ScanImages TimeCodeScan(std::vector<std::string> libraries, size_t minBytes, int runs);

}  // namespace bench
