// Why a file named on the command line cannot be read.
#include "console.h"

#include <filesystem>
#include <fstream>

namespace sim {

std::optional<std::string> UnreadableFileReason(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // A loop of links, a folder that cannot be searched, ...: what the system said.
  if (status.type() == fs::file_type::none) return "cannot be read: " + error.message();
  if (!fs::exists(status)) return "does not exist" + MissingPathAdvice(path);
  if (fs::is_directory(status)) return "is a folder, not a file";
  if (!fs::is_regular_file(status)) return "is not a file";
  if (!std::ifstream(path, std::ios::binary)) return "exists but cannot be opened (no permission to read it?)";
  return std::nullopt;
}

}  // namespace sim
