// The session record: a byte stream in one buffer, allocated the first time a load
// records and kept for the process. Each event is a tag byte and a few varints; a
// call writes only the arguments that changed since the last call of the same
// operation, so a frame of HUD calls costs a few bytes each.
#include "core/session_record.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "config/settings.h"
#include "config/settings_file.h"
#include "core/entry.h"
#include "core/keyboard.h"
#include "core/version.h"
#include "game/vehicle_memory.h"
#include "platform/platform.h"
#include "ui/hud.h"

SessionRecordState SessionRecord = {};

namespace {

constexpr size_t MaxArgs = 16;
constexpr size_t MaxTextBytes = 255;
// Room kept free for the trailer and for the largest event but a settings text.
constexpr size_t EventRoom = 8 * 1024;
constexpr size_t TrailerBytes = 16;
constexpr size_t HashSlots = 256;
constexpr int MostRecordFiles = 999;
constexpr uint32_t VkShift = 0x10, VkControl = 0x11, VkR = 0x52;
constexpr const char* RecordWrittenText = "Tankora: session record written beside the plug-in.";

// RecordCapacityBytes, made the first time a load records and kept for the process.
std::unique_ptr<uint8_t[]> RecordBytes;

struct RecordBuffer {
  size_t used = 0;
  uint32_t lastTick = 0;
  // Operations by hash (open addressing) and their numbers.
  uint64_t hashes[HashSlots] = {};
  uint8_t numbers[HashSlots] = {};
  size_t opCount = 0;
  // Per operation: the arguments of its last call (texts by their hash).
  uint32_t lastArgs[RecordMaxOps][MaxArgs] = {};
  uint8_t lastArgCount[RecordMaxOps] = {};
  uint32_t lastResult[RecordMaxOps][3] = {};
  // Where each operation's Define holds the kind of result the plug-in reads, set by
  // the first result read after its first call.
  size_t kindAt[RecordMaxOps] = {};
  bool isKindKnown[RecordMaxOps] = {};
  size_t currentOp = 0;
  int32_t noteHandle = 0;
};
RecordBuffer Buffer;

constexpr size_t MaxTextArgs = 3;
struct LastText {
  uint8_t size = 0;
  char bytes[MaxTextBytes] = {};
};
// Made with the buffer.
std::unique_ptr<LastText[][MaxTextArgs]> Texts;

bool HasRoom(size_t bytes) {
  if (Buffer.used + bytes + TrailerBytes <= RecordCapacityBytes) return true;
  SessionRecord.isOn = false;
  SessionRecord.isFull = true;
  return false;
}

// Writers on a cursor kept in a local, so that a byte written does not make the
// compiler read the buffer's place again; the plain forms are for single events.
void PutAt(uint8_t*& at, uint8_t byte) { *at++ = byte; }
void PutBytesAt(uint8_t*& at, const void* bytes, size_t size) {
  std::memcpy(at, bytes, size);
  at += size;
}
void PutU32At(uint8_t*& at, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  PutBytesAt(at, bytes, sizeof bytes);
}
void PutVarintAt(uint8_t*& at, uint32_t value) {
  while (value >= 0x80) {
    *at++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<uint8_t>(value);
}
uint32_t ZigZag(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  return (bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}
void PutTextAt(uint8_t*& at, const char* text) {
  const size_t size = text == nullptr ? 0 : strnlen(text, MaxTextBytes);
  *at++ = static_cast<uint8_t>(size);
  if (size > 0) PutBytesAt(at, text, size);
}

uint8_t* Cursor() { return RecordBytes.get() + Buffer.used; }
void Done(const uint8_t* at) { Buffer.used = static_cast<size_t>(at - RecordBytes.get()); }

void Put(uint8_t byte) {
  uint8_t* at = Cursor();
  PutAt(at, byte);
  Done(at);
}
void PutBytes(const void* bytes, size_t size) {
  uint8_t* at = Cursor();
  PutBytesAt(at, bytes, size);
  Done(at);
}
void PutU32(uint32_t value) {
  uint8_t* at = Cursor();
  PutU32At(at, value);
  Done(at);
}
void PutVarint(uint32_t value) {
  uint8_t* at = Cursor();
  PutVarintAt(at, value);
  Done(at);
}
void PutText(const char* text) {
  uint8_t* at = Cursor();
  PutTextAt(at, text);
  Done(at);
}

// The last text of each text argument (by its place among the call's texts): a text
// is written only when it changed.
bool IsTextChanged(size_t op, size_t place, const char* text) {
  LastText& last = Texts[op][place];
  const size_t size = text == nullptr ? 0 : strnlen(text, MaxTextBytes);
  if (size == last.size && std::memcmp(text == nullptr ? "" : text, last.bytes, size) == 0) return false;
  if (size > 0) std::memcpy(last.bytes, text, size);
  last.size = static_cast<uint8_t>(size);
  return true;
}

// The settings file's bytes, straight into the buffer behind a 32-bit length.
void PutSettingsText() {
  const size_t lengthAt = Buffer.used;
  PutU32(0);
  const size_t room = RecordCapacityBytes - Buffer.used - EventRoom - TrailerBytes;
  const size_t read = ReadFileInto(SettingsFilePath().c_str(), reinterpret_cast<char*>(RecordBytes.get() + Buffer.used),
                                   room);
  const size_t size = read == FileUnreadable ? 0 : read;
  Buffer.used += size;
  const uint32_t length = static_cast<uint32_t>(size);
  std::memcpy(RecordBytes.get() + lengthAt, &length, sizeof length);
}

// The number of an operation in this record, announcing a new one; RecordMaxOps when
// the record has no room for more.
size_t OpNumber(uint64_t hash) {
  size_t slot = static_cast<size_t>((hash ^ (hash >> 29)) % HashSlots);
  for (size_t probe = 0; probe < HashSlots; ++probe, slot = (slot + 1) % HashSlots) {
    if (Buffer.hashes[slot] == hash && hash != 0) return Buffer.numbers[slot];
    if (Buffer.hashes[slot] == 0) break;
  }
  if (Buffer.opCount >= RecordMaxOps || Buffer.hashes[slot] != 0) return RecordMaxOps;
  Buffer.hashes[slot] = hash;
  Buffer.numbers[slot] = static_cast<uint8_t>(Buffer.opCount);
  Put(static_cast<uint8_t>(RecordTag::Define));
  for (int i = 0; i < 8; ++i) Put(static_cast<uint8_t>(hash >> (8 * i)));
  Buffer.kindAt[Buffer.opCount] = Buffer.used;
  Put(static_cast<uint8_t>(RecordResult::None));
  return Buffer.opCount++;
}

// The game folder's own name: the last part of the plug-in's folder, nothing above it.
std::string FolderName() {
  std::string folder = SettingsFilePath();
  folder.resize(folder.size() - std::strlen(SettingsFileName));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const size_t slash = folder.find_last_of("\\/:");
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

void PutHeader() {
  PutBytes("TKRC", 4);
  Put(RecordFormatVersion);
  PutText(TankoraVersionText);
  PutText(FolderName().c_str());
  // What the load-time scan found: the pool, and each field's offset in the code.
  Put(entityPoolAddress != nullptr ? 1 : 0);
  for (const FieldFinding& f : VehicleMemory.fields) {
    Put(f.inCode ? 1 : 0);
    PutU32(f.code);
  }
  PutSettingsText();
}

uint32_t Fnv1a(const uint8_t* bytes, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

}  // namespace

void ResetSessionRecord() {
  SessionRecord = {};
  Buffer = {};
  if (Texts)
    for (size_t op = 0; op < RecordMaxOps; ++op)
      for (LastText& text : Texts[op]) text = {};
}

void StartSessionRecord() {
  if (Config.recordSession != 1) return;
  if (!RecordBytes) {
    RecordBytes = std::make_unique<uint8_t[]>(RecordCapacityBytes);
    Texts = std::make_unique<LastText[][MaxTextArgs]>(RecordMaxOps);
  }
  SessionRecord.isOn = true;
  PutHeader();
}

void RecordCall(uint64_t hash, const RecordArg* args, size_t count) {
  if (!HasRoom(EventRoom)) return;
  const size_t op = OpNumber(hash);
  if (op >= RecordMaxOps || count > MaxArgs) {
    SessionRecord.isOn = false;
    return;
  }
  Buffer.currentOp = op;
  uint8_t* at = Cursor();
  PutAt(at, static_cast<uint8_t>(static_cast<size_t>(RecordTag::FirstCall) + op));
  // Which arguments changed: one bit each, in bytes of eight.
  const bool isFirst = Buffer.lastArgCount[op] != count;
  uint32_t* last = Buffer.lastArgs[op];
  uint32_t changed = 0;
  size_t texts = 0;
  for (size_t i = 0; i < count; ++i) {
    if (args[i].kind == RecordArg::Text) {
      if (texts >= MaxTextArgs) {
        SessionRecord.isOn = false;
        return;
      }
      if (IsTextChanged(op, texts++, args[i].text) || isFirst) changed |= 1u << i;
    } else if (isFirst || args[i].value != last[i]) {
      changed |= 1u << i;
    }
  }
  for (size_t i = 0; i < count; i += 8) PutAt(at, static_cast<uint8_t>(changed >> i));
  for (size_t i = 0; i < count; ++i) {
    if ((changed & (1u << i)) == 0) continue;
    switch (args[i].kind) {
      case RecordArg::Float:
        PutU32At(at, args[i].value);
        break;
      case RecordArg::Text:
        PutTextAt(at, args[i].text);
        break;
      default:
        PutVarintAt(at, ZigZag(static_cast<int32_t>(args[i].value)));
    }
    last[i] = args[i].value;
  }
  Buffer.lastArgCount[op] = static_cast<uint8_t>(count);
  // What the game wrote through the pointers.
  for (size_t i = 0; i < count; ++i)
    if (args[i].kind == RecordArg::Pointer) {
      PutVarintAt(at, ZigZag(*args[i].pointer));
    } else if (args[i].kind == RecordArg::Vector) {
      const auto* slots = reinterpret_cast<const uint8_t*>(args[i].pointer);
      for (size_t k = 0; k < 3; ++k) {
        uint32_t bits = 0;
        std::memcpy(&bits, slots + 8 * k, sizeof bits);
        PutU32At(at, bits);
      }
    }
  Done(at);
}

void NoteResultKind(RecordResult kind) {
  const size_t op = Buffer.currentOp;
  if (Buffer.isKindKnown[op]) return;
  Buffer.isKindKnown[op] = true;
  RecordBytes[Buffer.kindAt[op]] = static_cast<uint8_t>(kind);
}

// A 32-bit result: the marker 0 when the same as the operation's last one, else 1, and
// whether the value follows.
bool PutResultMarker(RecordResult kind, uint32_t value) {
  NoteResultKind(kind);
  uint32_t& last = Buffer.lastResult[Buffer.currentOp][0];
  const bool isChanged = value != last;
  last = value;
  Put(isChanged ? 1 : 0);
  return isChanged;
}

void RecordIntResult(uint32_t value) {
  if (IsRecording() && PutResultMarker(RecordResult::Int, value)) PutVarint(ZigZag(static_cast<int32_t>(value)));
}

void RecordFloatResult(uint32_t bits) {
  if (IsRecording() && PutResultMarker(RecordResult::Float, bits)) PutU32(bits);
}

void RecordVectorResult(const uint32_t bits[3]) {
  if (!IsRecording()) return;
  NoteResultKind(RecordResult::Vector);
  uint32_t* last = Buffer.lastResult[Buffer.currentOp];
  uint8_t changed = 0;
  for (int i = 0; i < 3; ++i)
    if (bits[i] != last[i]) changed |= static_cast<uint8_t>(1u << i);
  Put(changed);
  for (int i = 0; i < 3; ++i)
    if (changed & (1u << i)) {
      PutU32(bits[i]);
      last[i] = bits[i];
    }
}

void RecordTick(uint32_t now) {
  if (!HasRoom(EventRoom)) return;
  Put(static_cast<uint8_t>(RecordTag::Tick));
  PutVarint(ZigZag(static_cast<int32_t>(now - Buffer.lastTick)));
  Buffer.lastTick = now;
}

void RecordWait(uint32_t ms) {
  if (!HasRoom(EventRoom)) return;
  Put(static_cast<uint8_t>(RecordTag::Wait));
  PutVarint(ms);
}

void RecordKey(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
               int32_t wasDownBefore, int32_t isUpNow) {
  if (!HasRoom(EventRoom)) return;
  Put(static_cast<uint8_t>(RecordTag::Key));
  PutVarint(key);
  PutVarint(repeats);
  Put(scanCode);
  Put(static_cast<uint8_t>((isExtended != 0 ? 1 : 0) | (isWithAlt != 0 ? 2 : 0) | (wasDownBefore != 0 ? 4 : 0) |
                           (isUpNow != 0 ? 8 : 0)));
}

void RecordField(RecordTag tag, int32_t vehicle, uint8_t field, bool reached, const void* value, size_t size) {
  if (!HasRoom(EventRoom)) return;
  Put(static_cast<uint8_t>(tag));
  PutVarint(ZigZag(vehicle));
  Put(static_cast<uint8_t>(field | (reached ? 0x80 : 0)));
  PutBytes(value, size);
}

void RecordFirstValues(int32_t vehicle, float fuel, uint8_t gears, float rpm, float throttle) {
  if (!HasRoom(EventRoom)) return;
  Put(static_cast<uint8_t>(RecordTag::Check));
  PutVarint(ZigZag(vehicle));
  PutBytes(&fuel, 4);
  Put(gears);
  PutBytes(&rpm, 4);
  PutBytes(&throttle, 4);
}

void RecordGameVersion(int32_t version) {
  if (!HasRoom(EventRoom)) return;
  Put(static_cast<uint8_t>(RecordTag::Version));
  PutVarint(ZigZag(version));
}

void RecordSettingsSaved(bool isSaved) {
  if (!IsRecording() || !HasRoom(EventRoom)) return;
  Put(static_cast<uint8_t>(RecordTag::Saved));
  Put(isSaved ? 1 : 0);
  PutSettingsText();
}

void WatchSessionRecord() {
  if (!IsRecording() && !SessionRecord.isFull) return;
  if (VehicleMemory.safeMode != SafeModeReason::None && !SessionRecord.isSafeModeWritten) {
    SessionRecord.isSafeModeWritten = true;
    WriteSessionRecord(RecordReason::SafeMode);
  }
  const bool isChordDown = IsKeyDown(VkControl) && IsKeyDown(VkShift) && IsKeyDown(VkR);
  if (isChordDown && !SessionRecord.wasChordDown && WriteSessionRecord(RecordReason::Asked))
    PostNotification(Buffer.noteHandle, RecordWrittenText);
  SessionRecord.wasChordDown = isChordDown;
}

void RecordFailedSave() {
  if ((!IsRecording() && !SessionRecord.isFull) || SessionRecord.isFailedSaveWritten) return;
  SessionRecord.isFailedSaveWritten = true;
  WriteSessionRecord(RecordReason::FailedSave);
}

// The first free TankoraRecord-NNN.tkr beside the plug-in: the body, then the
// trailer (tag, reason, whether the record was full, the body's length and its FNV-1a
// hash).
bool WriteSessionRecord(RecordReason reason) {
  if (!RecordBytes || Buffer.used == 0) return false;
  const std::string folder = SettingsFilePath().substr(0, SettingsFilePath().size() - std::strlen(SettingsFileName));
  std::string path;
  for (int n = 1; n <= MostRecordFiles; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "TankoraRecord-%03d.tkr", n);
    if (!FileReadable((folder + name).c_str())) {
      path = folder + name;
      break;
    }
  }
  if (path.empty()) return false;
  uint8_t trailer[11] = {static_cast<uint8_t>(RecordTag::End), static_cast<uint8_t>(reason),
                         static_cast<uint8_t>(SessionRecord.isFull ? 1 : 0)};
  const auto length = static_cast<uint32_t>(Buffer.used);
  const uint32_t hash = Fnv1a(RecordBytes.get(), Buffer.used);
  std::memcpy(trailer + 3, &length, 4);
  std::memcpy(trailer + 7, &hash, 4);
  return LogFileCreate(path.c_str()) &&
         LogFileAppend(path.c_str(), reinterpret_cast<const char*>(RecordBytes.get()), Buffer.used) &&
         LogFileAppend(path.c_str(), reinterpret_cast<const char*>(trailer), sizeof trailer);
}

uint32_t TickCount() {
  const uint32_t now = SystemTickCount();
  if (IsRecording()) RecordTick(now);
  return now;
}
