// INI meaning and line helpers for the differential tests.
#include "differential.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Shorten(const std::string& line) {
  constexpr size_t Longest = 400;
  return line.size() <= Longest ? line : line.substr(0, Longest) + " ...(" + std::to_string(line.size()) + " bytes)";
}

}  // namespace

LineDiff DiffLines(const std::vector<std::string>& linuxLines, const std::vector<std::string>& windowsLines,
                   const std::function<bool(const std::string&, const std::string&)>& equal) {
  constexpr size_t Shown = 5;
  LineDiff diff;
  std::ostringstream report;
  const size_t common = std::min(linuxLines.size(), windowsLines.size());
  for (size_t i = 0; i < common; ++i) {
    if (equal(linuxLines[i], windowsLines[i])) continue;
    if (diff.differing++ >= Shown) continue;
    report << "line " << i + 1 << ":\n";
    if (i > 0) report << "    before:  " << Shorten(linuxLines[i - 1]) << "\n";
    report << "  - linux:   " << Shorten(linuxLines[i]) << "\n";
    report << "  + windows: " << Shorten(windowsLines[i]) << "\n";
  }
  if (diff.differing > Shown) report << "... and " << diff.differing - Shown << " more differing lines\n";
  if (linuxLines.size() != windowsLines.size()) {
    diff.differing += std::max(linuxLines.size(), windowsLines.size()) - common;
    const bool linuxLonger = linuxLines.size() > windowsLines.size();
    const std::vector<std::string>& longer = linuxLonger ? linuxLines : windowsLines;
    report << (linuxLonger ? "linux" : "windows") << " has " << longer.size() - common << " more lines ("
           << linuxLines.size() << " against " << windowsLines.size() << "), from line " << common + 1 << ": "
           << Shorten(longer[common]) << "\n";
  }
  diff.report = report.str();
  return diff;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<IniEntry> IniMeaning(const std::string& text) {
  std::vector<IniEntry> entries;
  std::string section;
  bool sectionHasKeys = true;
  for (std::string line : SplitLines(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (!sectionHasKeys) entries.push_back({section, "", ""});
      const size_t close = line.find(']');
      section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      sectionHasKeys = false;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    entries.push_back({section, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
    sectionHasKeys = true;
  }
  if (!sectionHasKeys) entries.push_back({section, "", ""});
  return entries;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
