// The causes of a failed write in a player's words.
#include "platform/write_failure.h"

#include "platform/platform.h"

namespace {

// Cause and code of the latest recorded failure, kept as one pair for the whole program. Only
// RecordWriteFailure changes it, so a later write that succeeds without calling it leaves the old
// cause in place.
struct LastWriteFailure {
  WriteFailure failure = WriteFailure::None;
  // Wide enough for both an unsigned 32-bit GetLastError value and a signed errno.
  int64_t code = 0;
};
LastWriteFailure LastFailure = {};

}  // namespace

bool RecordWriteFailure(WriteFailure failure, int64_t systemCode) {
  LastFailure = {failure, systemCode};
  return false;
}

// Ask before another write fails, since the next record replaces this one.
std::string ProfileWriteFailure() { return WriteFailureText(LastFailure.failure, LastFailure.code); }

std::string WriteFailureText(WriteFailure failure, int64_t systemCode) {
  switch (failure) {
    case WriteFailure::None: return "no reason known";
    case WriteFailure::ReadOnly: return "the file is read-only: clear \"Read-only\" in its Properties";
    case WriteFailure::AccessDenied:
      return "access denied: the game may not write in its folder; give your user write access to the folder, or "
             "install the game outside protected folders such as Program Files";
    case WriteFailure::DiskFull: return "the disk is full: free some space on it";
    case WriteFailure::PathNotFound: return "the folder was not found: it was moved, renamed or removed";
    case WriteFailure::InUse: return "another program holds the file: close it (an editor, a backup or sync tool)";
    case WriteFailure::WriteProtected: return "the disk is write-protected or read-only";
    case WriteFailure::BadEntry: return "a name or value would break the file's lines";
    // Leaves the switch for the return below, which also catches a value outside the enumeration.
    // With no default label, compilers can warn when a new cause has no text.
    case WriteFailure::Other: break;
  }
  return "the system refused the write (error " + std::to_string(systemCode) + ")";
}
