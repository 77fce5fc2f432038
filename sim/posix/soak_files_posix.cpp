// The soak's settings-file tools: a file that refuses writes (read-only permission
// bits, and for root, who writes through them, the file system's immutable flag), and
// a stamp that changes with every write.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "soak/soak.h"

namespace sim {

// The flag goes on after the bits and off before them: an immutable file's bits can't change.
bool LockSettingsFile(const std::string& path, bool locked) {
  if (locked && chmod(path.c_str(), 0444) != 0) return false;
  if (geteuid() == 0) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool isDone = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (isDone) {
      flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      isDone = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    if (!isDone && locked) {
      chmod(path.c_str(), 0644);
      return false;
    }
  }
  return locked || chmod(path.c_str(), 0644) == 0;
}

// Every write replaces the file by another (a new inode) or creates it.
std::string SettingsFileStamp(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) return "missing";
  return std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) +
         "." + std::to_string(info.st_mtim.tv_nsec);
}

}  // namespace sim
