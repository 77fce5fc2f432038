// Why a write of the settings file failed, as a player can act on it. Each platform
// maps its system's answer (GetLastError on Windows, errno on POSIX) to a cause.
#pragma once

#include <cstdint>
#include <string>

enum class WriteFailure {
  None,            // no write has failed
  ReadOnly,        // the file is read-only
  AccessDenied,    // the folder or the file does not let the game write
  DiskFull,
  PathNotFound,    // the file's folder is gone
  InUse,           // another program holds the file
  WriteProtected,  // the disk or medium takes no writes
  BadEntry,        // a name or value would break the file's lines
  Other,           // any other answer, told by its code
};

// "the file is read-only: clear \"Read-only\" in its Properties"; for Other, with
// the system's code.
std::string WriteFailureText(WriteFailure failure, int64_t systemCode);

// Keeps a failed write's cause and code for ProfileWriteFailure; returns false, the
// write's result.
bool RecordWriteFailure(WriteFailure failure, int64_t systemCode);
