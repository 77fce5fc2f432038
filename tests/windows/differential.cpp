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

// Lines end at CR LF, LF or a CR alone, as the profile readers take them.
std::vector<std::string> IniLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      line += text[i];
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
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
  for (std::string line : IniLines(text)) {
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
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

std::vector<std::string> IniMeaningLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const IniEntry& entry : IniMeaning(text))
    lines.push_back("[" + entry.section + "] " + entry.key + (entry.key.empty() ? "" : " = " + entry.value));
  return lines;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
