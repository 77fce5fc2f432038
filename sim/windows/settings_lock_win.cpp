// A settings file that refuses writes: the read-only attribute.
#include <filesystem>

#include "soak.h"

namespace sim {

bool LockSettingsFile(const std::string& path, bool locked) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(path, fs::perms::owner_write, locked ? fs::perm_options::remove : fs::perm_options::add, error);
  return !error;
}

}  // namespace sim
