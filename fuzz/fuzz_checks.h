// What the fuzz targets share: a failed promise stops the run with a message, so the
// fuzzer keeps the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

[[noreturn]] inline void Broken(const char* promise, const std::string& detail = {}) {
  std::fprintf(stderr, "broken promise: %s\n%s\n", promise, detail.c_str());
  std::abort();
}

inline void Require(bool kept, const char* promise, const std::string& detail = {}) {
  if (!kept) Broken(promise, detail);
}

// The profile rules' blanks, and a name or value without those around it.
inline bool IsProfileBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}
inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsProfileBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A folder of this process's own for the files a target reads and writes, removed
// when the run ends.
inline const std::filesystem::path& WorkFolder(const char* name) {
  static const std::filesystem::path folder = [&] {
    // In memory where the system has such a folder: the targets write a file per run.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    const auto p = base / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  static const bool isRegistered = [] {
    return std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }) == 0;
  }();
  (void)isRegistered;
  return folder;
}

}  // namespace fuzz
