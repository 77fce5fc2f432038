// Reading callgrind's dump files: the instructions counted in each, and the part of
// them spent in the bench's own wrappers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace bench {

struct DumpCost {
  std::string label;      // the name given to CALLGRIND_DUMP_STATS_AT
  uint64_t total = 0;     // instructions collected
  uint64_t harness = 0;   // of them, in functions of harnessFile
  uint64_t PluginOnly() const { return total - harness; }
};

// One dump (--dump-instr=no, any string compression).
DumpCost ParseDump(std::istream& in, const std::string& harnessFile);
DumpCost ReadDump(const std::filesystem::path& file, const std::string& harnessFile);
// Every dump in dir whose file name starts with prefix.
std::vector<DumpCost> ReadDumps(const std::filesystem::path& dir, const std::string& prefix,
                                const std::string& harnessFile);

}  // namespace bench
