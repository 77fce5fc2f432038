// The log file and a readability test on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace {

// write may take fewer bytes than asked, so the loop resumes after the n it took; size 0 succeeds
// without a call, as LogFileCreate needs.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFile(const char* path, int flags, const char* bytes, size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes, size);
  // close stands first so the descriptor is released even after a failed write; its own error
  // counts, since some file systems report a lost write only there.
  return close(fd) == 0 && written;
}

}  // namespace

bool LogFileCreate(const char* path) { return WriteFile(path, O_TRUNC, "", 0); }
bool LogFileAppend(const char* path, const char* bytes, size_t size) { return WriteFile(path, O_APPEND, bytes, size); }

bool FileReadable(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

size_t ReadFileInto(const char* path, char* into, size_t capacity) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileUnreadable;
  size_t done = 0;
  while (done < capacity) {
    const ssize_t n = read(fd, into + done, capacity - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file; an error here also ends the loop, keeping the bytes read so
    // far.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done;
}
