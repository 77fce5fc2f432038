// Callgrind's output format, as far as the report needs it: "desc: Trigger: Client
// Request: LABEL", "summary: N", "fl="/"fn=" naming the function that the following
// cost lines belong to, and "calls=" whose next line is a call's inclusive cost.
#include "callgrind_dump.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace bench {
namespace {

constexpr const char* TriggerPrefix = "desc: Trigger: Client Request: ";

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "(12) /path/file.cpp" defines id 12, "(12)" refers to it, a plain name stands alone.
std::string Name(const std::string& value, std::map<std::string, std::string>& names) {
  if (value.empty() || value[0] != '(') return value;
  const size_t close = value.find(')');
  if (close == std::string::npos) return value;
  const std::string id = value.substr(0, close + 1);
  if (close + 1 < value.size()) names[id] = value.substr(close + 2);
  return names[id];
}

uint64_t LastNumber(const std::string& line) {
  const size_t space = line.find_last_of(' ');
  return std::stoull(space == std::string::npos ? line : line.substr(space + 1));
}

}  // namespace

DumpCost ParseDump(std::istream& in, const std::string& harnessFile) {
  DumpCost cost;
  std::map<std::string, std::string> files;
  std::string currentFile;
  bool inHarness = false;
  bool callCost = false;  // the next cost line is a call's inclusive cost
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const char c = line[0];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*') {
      if (!callCost && inHarness) cost.harness += LastNumber(line);
      callCost = false;
    } else if (StartsWith(line, "fl=")) {
      currentFile = Name(line.substr(3), files);
    } else if (StartsWith(line, "fi=") || StartsWith(line, "fe=") || StartsWith(line, "cfi=") ||
               StartsWith(line, "cfl=")) {
      Name(line.substr(line.find('=') + 1), files);  // defines ids used later
    } else if (StartsWith(line, "fn=")) {
      inHarness = EndsWith(currentFile, harnessFile);
    } else if (StartsWith(line, "calls=")) {
      callCost = true;
    } else if (StartsWith(line, TriggerPrefix)) {
      cost.label = line.substr(std::char_traits<char>::length(TriggerPrefix));
    } else if (StartsWith(line, "summary:")) {
      cost.total = LastNumber(line);
    }
  }
  return cost;
}

DumpCost ReadDump(const std::filesystem::path& file, const std::string& harnessFile) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return ParseDump(in, harnessFile);
}

std::vector<DumpCost> ReadDumps(const std::filesystem::path& dir, const std::string& prefix,
                                const std::string& harnessFile) {
  std::vector<DumpCost> dumps;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || !StartsWith(entry.path().filename().string(), prefix.c_str())) continue;
    dumps.push_back(ReadDump(entry.path(), harnessFile));
  }
  return dumps;
}

}  // namespace bench
