// Removing the checker's folder on SIGINT, SIGTERM and SIGHUP: only unlink and rmdir
// in the handler, on paths kept in fixed buffers.
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "settings_check/scratch_folder.h"

namespace sim {

namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
char FolderPath[4096];
char FilePath[4096];
struct sigaction Previous[3];
bool isInstalled = false;

void RemoveAndStop(int signal) {
  if (FilePath[0] != '\0') unlink(FilePath);
  if (FolderPath[0] != '\0') rmdir(FolderPath);
  // The signal's usual course: its default action, once the handler returns.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

bool CopyPath(char (&buffer)[4096], const std::filesystem::path& path) {
  const std::string text = path.string();
  if (text.size() >= sizeof buffer) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

void RemoveOnStopSignals(const std::filesystem::path& folder, const std::filesystem::path& file) {
  if (isInstalled) {
    for (size_t i = 0; i < 3; ++i) sigaction(StopSignals[i], &Previous[i], nullptr);
    isInstalled = false;
  }
  FolderPath[0] = FilePath[0] = '\0';
  if (folder.empty() || !CopyPath(FolderPath, folder) || !CopyPath(FilePath, file)) {
    FolderPath[0] = FilePath[0] = '\0';
    return;
  }
  struct sigaction action = {};
  action.sa_handler = RemoveAndStop;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < 3; ++i) sigaction(StopSignals[i], &action, &Previous[i]);
  isInstalled = true;
}

}  // namespace sim
