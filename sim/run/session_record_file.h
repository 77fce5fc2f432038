// A session record as the plug-in writes it (TankoraRecord-NNN.tkr): read and checked
// whole before a replay. A file of a newer format, cut short or damaged is refused
// with a RecordError that says which; nothing in the file is trusted before then.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/ops_table.h"

namespace sim {

class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RecordEvent {
  enum class Kind : uint8_t { Wait, Tick, Key, Read, Write, Check, Saved, Version, Call };
  Kind kind = Kind::Wait;
  // Wait: ms; Tick: the tick count; Version: the build number; Key: the key code;
  // Saved: the index of the text in texts; Read, Write: the value's bits.
  uint32_t value = 0;
  // Key
  uint16_t repeats = 0;
  uint8_t scanCode = 0;
  uint8_t keyFlags = 0;  // 1 extended, 2 with Alt, 4 was down before, 8 is up now
  // Read, Write, Check
  int32_t vehicle = 0;
  uint8_t field = 0;
  bool reached = false;  // Read, Write: the object was reached; Saved: the save worked
  std::array<uint32_t, 4> first = {};  // Check: fuel level, top gear, RPM, throttle (bits)
  // Call: each argument's 32 bits (a text's index in texts; a pointer's value before
  // the call), the values written through pointers in argument order, and the result.
  Op op = Op::PlayerId;
  uint8_t resultKind = 0;  // RecordResult: what the plug-in read of the answer
  std::array<uint32_t, MaxArgs> args = {};
  std::array<int32_t, 2> outs = {};
  std::array<uint32_t, 3> outVector = {};  // the bits of a position the game wrote
  std::array<uint32_t, 3> result = {};
};

struct SessionRecordFile {
  uint8_t formatVersion = 0;
  std::string pluginVersion;
  std::string folderName;
  bool poolFound = false;
  std::array<bool, 4> fieldInCode = {};
  std::array<uint32_t, 4> fieldCode = {};
  std::string settingsAtLoad;
  uint8_t reason = 0;  // 0 asked, 1 safe mode, 2 a failed save
  bool isFull = false;
  std::vector<std::string> texts;
  std::vector<RecordEvent> events;

  const std::string& Text(uint32_t index) const { return texts.at(index); }
  // A save failed: the settings file (or its folder) could not be written.
  bool HasFailedSave() const;
  // The game's build number the plug-in was told, or fallback when it never asked.
  int32_t GameVersion(int32_t fallback) const;
  size_t Frames() const;
};

// Throws RecordError.
SessionRecordFile ParseSessionRecord(std::string_view bytes);
SessionRecordFile LoadSessionRecord(const std::string& path);
const char* RecordReasonText(uint8_t reason);

}  // namespace sim
