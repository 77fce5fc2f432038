// A temporary folder of the settings checker's own: the plug-in's folder with its
// copy of the settings file. It goes when the check ends, and also when the checker
// is stopped by a signal, so a stopped check leaves no copy of a large file behind.
#pragma once

#include <filesystem>
#include <string>

namespace sim {

class ScratchFolder {
 public:
  // A fresh folder in the system's temporary folder; throws std::runtime_error.
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Platform part: while set, SIGINT, SIGTERM and SIGHUP remove file and then folder
// before the signal takes its usual course. One folder at a time; clear with empty paths.
void RemoveOnStopSignals(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace sim
