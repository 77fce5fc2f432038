// The settings checker's temporary folder.
#include "settings_check/scratch_folder.h"

#include <cstdio>
#include <random>
#include <stdexcept>

namespace sim {

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    char name[24];
    std::snprintf(name, sizeof name, "-%08x", static_cast<unsigned>(rd()));
    const auto candidate = base / (prefix + name);
    if (std::filesystem::create_directory(candidate)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("could not create a temporary folder in " + base.string());
}

ScratchFolder::~ScratchFolder() {
  RemoveOnStopSignals({}, {});
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace sim
