// Reading the Windows build's binaries with the cross toolchain's objdump, and
// running programs, for the tests of the Windows build.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};
// Runs a shell command line and collects what it prints.
CommandResult RunCommand(const std::string& commandLine);

// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

// The start of a command line that runs a Windows program under Wine, in the tests'
// prefix, with no display and none of Wine's own messages.
std::string WineCommand();

struct PeImage {
  std::string format;  // objdump's name for it, e.g. "pei-x86-64"
  bool isDll = false;
  // DLL name as written in the import table -> names imported from it, in table order.
  std::map<std::string, std::vector<std::string>> imports;
  std::vector<std::string> exports;
};
// Fails the calling test (ADD_FAILURE) and returns an empty image when objdump fails.
PeImage ReadPeImage(const std::string& path);

// Lines of a text file without comment lines ("#...") and blank lines.
std::vector<std::string> ReadListFile(const std::string& path);

// Lower-case copy, for DLL names, which Windows matches regardless of case.
std::string Lowercase(std::string text);
