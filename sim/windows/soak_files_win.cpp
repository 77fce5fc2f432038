// The soak's settings-file tools: the read-only attribute, and a stamp of the file's
// size and time.
#include <filesystem>
#include <string>

#include "soak/soak.h"

namespace sim {

bool LockSettingsFile(const std::string& path, bool locked) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(path, fs::perms::owner_write, locked ? fs::perm_options::remove : fs::perm_options::add, error);
  return !error;
}

std::string SettingsFileStamp(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return "missing";
  const auto time = std::filesystem::last_write_time(path, error);
  return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}

}  // namespace sim
