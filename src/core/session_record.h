// The session record: what the game answered, for a player's report. With
// recordSession=1 in the settings file the plug-in keeps, from load on, every game
// operation with its arguments and result, every tick count and keyboard message it
// saw, every vehicle field it read or wrote, and the settings file's text at load and
// after each save, in one buffer allocated at load. When the buffer is full the
// record stops (about 20 minutes of driving): it always replays from the load.
//
// Written beside the plug-in as TankoraRecord-NNN.tkr (a free number, so the last one
// is never overwritten) when the player presses Ctrl+Shift+R, and once per load when
// safe mode starts and when a save fails. tankora-sim replays it. The format is told
// in README.md ("The session record").
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t RecordFormatVersion = 1;
inline constexpr size_t RecordCapacityBytes = 8u << 20;

// Event tags. A call is 0x80 + the operation's number in this record (numbered as
// first seen, each announced by a Define with its hash).
enum class RecordTag : uint8_t {
  Wait = 0x01,       // varint ms: scriptWait, the end of a script frame
  Tick = 0x02,       // zigzag varint: the tick count read, less the one before
  Key = 0x03,        // varint key, varint repeats, u8 scan code, u8 flags
  Read = 0x04,       // zigzag handle, u8 field (+0x80: the object was reached), value
  Write = 0x05,      // the same, for a write
  Check = 0x06,      // zigzag handle, the four first values
  Saved = 0x07,      // u8 1 saved / 0 failed, u32 length, the settings file's bytes after a save
  Version = 0x08,    // zigzag varint: getGameVersion's answer
  Define = 0x10,     // u64 hash of the next operation number, u8 RecordResult
  End = 0xFF,        // the trailer
  FirstCall = 0x80,  // 0x80 .. 0xFE
};
inline constexpr size_t RecordMaxOps = 0xFF - 0x80;

// The result the plug-in reads of an operation: none, 32 bits (one marker byte: 0
// the same as the last call's, 1 a zigzag varint follows), a float (marker, then 4
// bytes) or a position (a mask byte of the parts that changed, 4 bytes each).
enum class RecordResult : uint8_t { None = 0, Int = 1, Float = 2, Vector = 3 };

// Why a record was written (the trailer's reason byte).
enum class RecordReason : uint8_t { Asked = 0, SafeMode = 1, FailedSave = 2 };

// One argument as the operation's caller gave it.
struct RecordArg {
  enum Kind : uint8_t { Int, Float, Text, Pointer, Vector } kind;
  uint32_t value;     // Int, Float bits, Pointer: the value pointed at before the call
  const char* text;   // Text
  int32_t* pointer;   // Pointer; Vector: three floats the game fills, each in an 8-byte slot
};

struct SessionRecordState {
  bool isOn = false;  // recording; the hooks test only this
  bool isFull = false;
  bool isSafeModeWritten = false;
  bool isFailedSaveWritten = false;
  bool wasChordDown = false;
};
extern SessionRecordState SessionRecord;

inline bool IsRecording() { return SessionRecord.isOn; }

// Forgets an earlier load's record (the load-time set-up). The buffer is kept.
void ResetSessionRecord();
// After the settings are loaded: starts the record when recordSession is 1.
void StartSessionRecord();

// The hooks; called only while IsRecording().
void RecordCall(uint64_t hash, const RecordArg* args, size_t count);
void RecordIntResult(uint32_t value);
void RecordFloatResult(uint32_t bits);
void RecordVectorResult(const uint32_t bits[3]);
void RecordTick(uint32_t now);
void RecordWait(uint32_t ms);
void RecordKey(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
               int32_t wasDownBefore, int32_t isUpNow);
// field: VehicleField's number; size 1 or 4 bytes.
void RecordField(RecordTag tag, int32_t vehicle, uint8_t field, bool reached, const void* value, size_t size);
void RecordFirstValues(int32_t vehicle, float fuel, uint8_t gears, float rpm, float throttle);
void RecordGameVersion(int32_t version);
// The settings file's text, after a save that worked or failed.
void RecordSettingsSaved(bool isSaved);

// Once per frame, after the fuel tick: the player's chord and safe mode.
void WatchSessionRecord();
// A save failed (once per load).
void RecordFailedSave();
// Writes the record beside the plug-in; false when it could not be written.
bool WriteSessionRecord(RecordReason reason);
