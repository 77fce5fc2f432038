// objdump's private-headers listing, read for the import and export tables.
#include "pe_tools.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>

// Runs the line through popen's shell and reads until the pipe closes, so output is complete
// before the exit code is taken. An exitCode of -1 means that the pipe could not be opened or that
// the shell did not exit normally.
CommandResult RunCommand(const std::string& commandLine) {
  CommandResult result;
  // The redirection is appended to the text, so in a line such as "cd x && y" it covers y only.
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> chunk{};
  size_t count = 0;
  while ((count = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), count);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the text, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string WineCommand() {
  // The result ends in a blank, so callers append the program directly. The empty override
  // disables mscoree and mshtml.
  return "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + ShellQuote(TANKORA_WINEPREFIX) +
         " TMPDIR=" + ShellQuote(TANKORA_WINE_TMPDIR) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' " +
         ShellQuote(TANKORA_WINE) + " ";
}

std::string Lowercase(std::string text) {
  // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

PeImage ReadPeImage(const std::string& path) {
  PeImage image;
  CommandResult listing = RunCommand(std::string(TANKORA_OBJDUMP) + " -p " + ShellQuote(path));
  if (listing.exitCode != 0) {
    ADD_FAILURE() << "objdump failed on " << path << ":\n" << listing.output;
    return image;
  }
  static const std::regex formatLine(R"(file format (\S+))");
  static const std::regex dllName(R"(^\s*DLL Name: (\S+))");
  // "	3ad98	    1  ?nativeInit@@YAX_K@Z": address, hint, name.
  static const std::regex importLine(R"(^\s+[0-9a-f]+\s+[0-9]+\s+(\S+))");
  // "	[   0] ?nativeInit@@YAX_K@Z"
  static const std::regex exportLine(R"(^\s+\[\s*[0-9]+\] (\S+))");
  std::istringstream lines(listing.output);
  std::string line;
  // currentDll and inExports say which table the current line belongs to; at most one is set at a
  // time.
  std::string currentDll;
  bool inExports = false;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (image.format.empty() && std::regex_search(line, match, formatLine)) image.format = match[1];
    // The file header's characteristics, one flag per line.
    if (line == "\tDLL") image.isDll = true;
    if (std::regex_search(line, match, dllName)) {
      currentDll = match[1];
      // Creates the entry at once, so a DLL stays listed even if no imported name follows.
      image.imports[currentDll];
      continue;
    }
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      inExports = true;
      currentDll.clear();
      continue;
    }
    // A blank line ends either table, so later lines that look like entries are not collected.
    if (line.empty()) {
      currentDll.clear();
      inExports = false;
      continue;
    }
    if (!currentDll.empty() && std::regex_search(line, match, importLine)) {
      image.imports[currentDll].push_back(match[1]);
    } else if (inExports && std::regex_search(line, match, exportLine)) {
      image.exports.push_back(match[1]);
    }
  }
  return image;
}

std::vector<std::string> ReadListFile(const std::string& path) {
  std::vector<std::string> entries;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Only a "#" in the first column marks a comment, since leading blanks are kept.
    if (line.empty() || line[0] == '#') continue;
    entries.push_back(line);
  }
  return entries;
}
