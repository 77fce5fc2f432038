// Reading dropped files from a cmd.exe command line.
#include "settings_check/dropped_files.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the batch file's path ends: after its name, at a quote, a blank or the end.
std::optional<size_t> ScriptEnd(std::string_view line, std::string_view script) {
  if (script.empty()) return std::nullopt;
  for (size_t at = 0; at + script.size() <= line.size(); ++at) {
    if (!std::equal(script.begin(), script.end(), line.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, char b) { return Lower(a) == Lower(b); }))
      continue;
    const size_t end = at + script.size();
    const bool startsName = at == 0 || line[at - 1] == '\\' || line[at - 1] == '/' || line[at - 1] == '"' ||
                            IsBlank(line[at - 1]);
    if (startsName && (end == line.size() || line[end] == '"' || IsBlank(line[end]))) return end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> DroppedFiles(std::string_view line, std::string_view script) {
  const std::optional<size_t> end = ScriptEnd(line, script);
  if (!end) return std::nullopt;
  std::string_view rest = line.substr(*end);
  if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);  // the path's closing quote
  // Blank-separated; a quote opens or closes a quoted stretch and is dropped. The quote
  // that closes cmd's whole command ("cmd /c ""batch" args"") opens nothing more.
  std::vector<std::string> files;
  std::string current;
  bool quoted = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
    } else if (IsBlank(c) && !quoted) {
      if (!current.empty()) files.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) files.push_back(current);
  return files;
}

}  // namespace sim
