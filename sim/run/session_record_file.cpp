// Reading a session record: the trailer first (cut or damaged files stop there), then
// the header and the events, decoded with the game's operation table and the same
// per-operation memory of last arguments and results that the plug-in writes with.
#include "run/session_record_file.h"

#include <fstream>
#include <map>
#include <sstream>

#include "core/session_record.h"

namespace sim {

namespace {

// Eleven bytes: the End tag, the reason and the full flag take one each, the body's length and its
// hash four each (1 + 1 + 1 + 4 + 4).
constexpr size_t TrailerSize = 11;

// The kinds for which Call reads one signed number written back after the arguments. OutVector is
// not among them, because it comes back as three raw 32-bit words.
bool IsPointer(Arg kind) { return kind == Arg::OutInt || kind == Arg::OutHash || kind == Arg::InOutBlip; }

// A cursor over bytes it does not own, so the buffer must outlive it. Each read ends in Byte or
// Bytes, which check the end first; short input therefore becomes a RecordError and not a read out
// of range.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  size_t At() const { return at_; }
  bool AtEnd() const { return at_ >= bytes_.size(); }

  // The position reported is where the cursor stands, which for a value that was read and then
  // refused is just past that value. The context is left out while it is empty.
  [[noreturn]] void Damaged(const std::string& what) const {
    throw RecordError("damaged at byte " + std::to_string(at_) + (context.empty() ? "" : " (" + context + ")") + ": " +
                      what);
  }
  std::string context;  // the event being read
  uint8_t Byte() {
    if (at_ >= bytes_.size()) Damaged("an event runs past the end of the record");
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  uint32_t U32() {
    uint32_t v = 0;
    // The lowest byte comes first whatever the host's own byte order: 01 02 00 00 gives 1 + 2 *
    // 256 = 513.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(Byte()) << (8 * i);
    return v;
  }
  // Seven bits a byte, lowest group first, with 0x80 set while more bytes follow. AC 02 gives 0x2C
  // + (2 << 7) = 44 + 256 = 300. Five bytes are the most a 32-bit number takes.
  uint32_t Varint() {
    uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const uint8_t b = Byte();
      // At shift 28 four bits of room are left, so the bits 0x70 would fall off the top unnoticed.
      if (shift == 28 && (b & 0x70) != 0) Damaged("a number too large for 32 bits");
      v |= static_cast<uint32_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
    // Reached when the fifth byte still announces another one.
    Damaged("a number too large for 32 bits");
  }
  // Undoes zigzag coding, which keeps small negative numbers short: 0, 1, 2, 3 become 0, -1, 1,
  // -2. The low bit selects whether the other bits are inverted.
  int32_t Signed() {
    const uint32_t z = Varint();
    return static_cast<int32_t>((z >> 1) ^ (0u - (z & 1u)));
  }
  std::string Bytes(size_t n) {
    // Compares with what is left instead of adding n to at_, so a huge length from the file cannot
    // wrap the sum. at_ never passes the size, so the subtraction cannot wrap either.
    if (n > bytes_.size() - at_) Damaged("a text runs past the end of the record");
    std::string s(bytes_.substr(at_, n));
    at_ += n;
    return s;
  }
  // The length is a single byte, so such a text has at most 255 bytes.
  std::string ShortText() { return Bytes(Byte()); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// 32-bit FNV-1a. The cast keeps bytes from 0x80 up from being sign-extended before the xor, and
// the product wraps at 32 bits as the hash expects.
uint32_t Fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (const char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// One announced operation and what its latest call held. A call in the record carries just the
// parts that changed, so Call writes those over this memory and copies the whole into the event.
struct OpMemory {
  Op op = Op::PlayerId;
  RecordResult result = RecordResult::None;
  std::array<uint32_t, MaxArgs> args = {};
  std::array<uint32_t, 3> lastResult = {};
  // False until the first call, which has no earlier arguments to fall back on and must bring each
  // of them.
  bool seen = false;
};

// Turns the event bytes into file.events and file.texts. Events must be decoded in file order,
// since ops, textIndex and lastTick carry over from one to the next. ParseSessionRecord fills the
// members by position, so their order matters.
struct Decoder {
  SessionRecordFile& file;
  Reader& in;
  std::vector<OpMemory> ops;
  std::map<std::string, uint32_t> textIndex;
  uint32_t lastTick = 0;

  uint32_t TextIndex(std::string text) {
    // The index is taken before the push, so it is the place the new text will get. A text met
    // before keeps its first index and is not stored again.
    auto [it, added] = textIndex.emplace(text, static_cast<uint32_t>(file.texts.size()));
    if (added) file.texts.push_back(std::move(text));
    return it->second;
  }

  // Gives an operation its number: its position in ops, which later call tags refer to. No event
  // is added for it.
  void Define() {
    const uint64_t hash = in.U64();
    const auto op = FindOp(hash);
    if (!op) {
      char text[24];
      std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(hash));
      throw RecordError(std::string("names a game operation this tankora-sim does not know (") + text +
                        "): it comes from another version of Tankora");
    }
    if (ops.size() >= RecordMaxOps) in.Damaged("more operations than a record can number");
    OpMemory m;
    m.op = *op;
    const uint8_t kind = in.Byte();
    // Checked before the cast, so that the switch in Call meets known kinds.
    if (kind > static_cast<uint8_t>(RecordResult::Vector)) in.Damaged("an unknown kind of result");
    m.result = static_cast<RecordResult>(kind);
    ops.push_back(m);
  }

  // Reads in the order the bytes lie: the mask of changed arguments, those arguments, the values
  // written through pointers, then the result. Reading one part too many or too few would shift
  // each event after it.
  void Call(size_t number) {
    if (number >= ops.size()) in.Damaged("a call of an operation not announced");
    OpMemory& m = ops[number];
    const OpInfo& info = Info(m.op);
    // Names the operation in the message if a later read of this call fails; it is cleared once
    // the call is complete.
    in.context = "a call of " + std::string(info.name);
    RecordEvent e;
    e.kind = RecordEvent::Kind::Call;
    e.op = m.op;
    uint32_t changed = 0;
    // One mask byte for each eight arguments, lowest first: nine arguments take two bytes. An
    // operation without arguments has no mask byte, and changed stays 0.
    for (size_t i = 0; i < info.argCount; i += 8) changed |= static_cast<uint32_t>(in.Byte()) << i;
    // With three arguments the full mask is (1 << 3) - 1 = 7. Without arguments it is 0, so the
    // first call of such an operation passes.
    if (!m.seen && changed != (1u << info.argCount) - 1) in.Damaged("a first call without all its arguments");
    if (changed >> info.argCount) in.Damaged("a call with more arguments than its operation takes");
    for (size_t i = 0; i < info.argCount; ++i) {
      // A clear bit means the argument is the same as in the previous call, and m.args still holds
      // it.
      if ((changed & (1u << i)) == 0) continue;
      switch (info.args[i]) {
        case Arg::Float:
          m.args[i] = in.U32();
          break;
        case Arg::Text:
          m.args[i] = TextIndex(in.ShortText());
          break;
        default:
          m.args[i] = static_cast<uint32_t>(in.Signed());
      }
    }
    m.seen = true;
    // Copied after the update, so the event holds complete arguments and can be read without the
    // calls before it.
    e.args = m.args;
    size_t outs = 0;
    for (size_t i = 0; i < info.argCount; ++i)
      if (IsPointer(info.args[i])) {
        // An event has room for two such values; the check comes before the write into the array.
        if (outs >= e.outs.size()) in.Damaged("an operation with more out-arguments than the game's");
        e.outs[outs++] = in.Signed();
      } else if (info.args[i] == Arg::OutVector) {
        for (uint32_t& bits : e.outVector) bits = in.U32();
      }
    switch (m.result) {
      case RecordResult::None:
        break;
      case RecordResult::Vector: {
        // Bit i says that part i is new. A mask of 5 reads the first and the third part and keeps
        // the second from the last call.
        const uint8_t mask = in.Byte();
        if (mask > 7) in.Damaged("a position with more than three parts");
        for (size_t i = 0; i < 3; ++i)
          if (mask & (1u << i)) m.lastResult[i] = in.U32();
        break;
      }
      case RecordResult::Float:
        // A marker of 1 means a new value follows, 0 that the last result still holds. The same
        // goes for Int below.
        if (const uint8_t same = in.Byte(); same > 1) in.Damaged("a result marker that is neither 0 nor 1");
        else if (same == 1) m.lastResult[0] = in.U32();
        break;
      case RecordResult::Int:
        if (const uint8_t same = in.Byte(); same > 1) in.Damaged("a result marker that is neither 0 nor 1");
        else if (same == 1) m.lastResult[0] = static_cast<uint32_t>(in.Signed());
    }
    e.resultKind = static_cast<uint8_t>(m.result);
    e.result = m.lastResult;
    in.context.clear();
    file.events.push_back(e);
  }

  // Read and Write events share one layout: the vehicle, a byte with field and outcome, the value.
  void Field(RecordEvent::Kind kind) {
    RecordEvent e;
    e.kind = kind;
    e.vehicle = in.Signed();
    const uint8_t field = in.Byte();
    // The low seven bits are the field, the top bit says whether the object was reached: 0x82 is
    // field 2, reached.
    e.field = field & 0x7F;
    e.reached = (field & 0x80) != 0;
    if (e.field > 3) in.Damaged("a vehicle field past the four Tankora uses");
    if (kind == RecordEvent::Kind::Write && e.field != 0) in.Damaged("a write of a field Tankora only reads");
    // Field 1 is stored in one byte, the others in four.
    if (e.field == 1) {
      e.value = in.Byte();
    } else {
      e.value = in.U32();
    }
    file.events.push_back(e);
  }

  // Decodes the event whose tag byte was just read. Read, Write, Define and the calls return
  // early, because their functions add the event themselves or add none; falling through would add
  // an empty second one.
  void Event(uint8_t tag) {
    RecordEvent e;
    switch (static_cast<RecordTag>(tag)) {
      case RecordTag::Wait:
        e.kind = RecordEvent::Kind::Wait;
        e.value = in.Varint();
        break;
      case RecordTag::Tick:
        e.kind = RecordEvent::Kind::Tick;
        // The record holds the step from the last tick count. The sum is unsigned, so a step back
        // works as well and a count near 2^32 wraps to 0.
        lastTick += static_cast<uint32_t>(in.Signed());
        e.value = lastTick;
        break;
      case RecordTag::Key:
        e.kind = RecordEvent::Kind::Key;
        e.value = in.Varint();
        {
          const uint32_t repeats = in.Varint();
          // Checked before the narrowing below, which would turn 65536 into 0.
          if (repeats > 0xFFFF) in.Damaged("a key's repeat count past 16 bits");
          e.repeats = static_cast<uint16_t>(repeats);
        }
        e.scanCode = in.Byte();
        e.keyFlags = in.Byte();
        // Four flag bits exist, 1 + 2 + 4 + 8 = 15.
        if (e.keyFlags > 15) in.Damaged("a key message with unknown flags");
        break;
      case RecordTag::Read:
        return Field(RecordEvent::Kind::Read);
      case RecordTag::Write:
        return Field(RecordEvent::Kind::Write);
      case RecordTag::Check:
        e.kind = RecordEvent::Kind::Check;
        e.vehicle = in.Signed();
        e.first[0] = in.U32();
        e.first[1] = in.Byte();
        e.first[2] = in.U32();
        e.first[3] = in.U32();
        break;
      case RecordTag::Saved:
        e.kind = RecordEvent::Kind::Saved;
        if (const uint8_t saved = in.Byte(); saved > 1) in.Damaged("a save neither done nor failed");
        else e.reached = saved == 1;
        // The length takes four bytes here, so the text may be longer than the 255 bytes of a
        // ShortText.
        e.value = TextIndex(in.Bytes(in.U32()));
        break;
      case RecordTag::Version:
        e.kind = RecordEvent::Kind::Version;
        e.value = static_cast<uint32_t>(in.Signed());
        break;
      case RecordTag::Define:
        return Define();
      default:
        // The operation's number is part of the tag itself: FirstCall is number 0, the next tag
        // number 1, and so on up to the tag before End.
        if (tag >= static_cast<uint8_t>(RecordTag::FirstCall) && tag < static_cast<uint8_t>(RecordTag::End))
          return Call(tag - static_cast<size_t>(RecordTag::FirstCall));
        in.Damaged("an unknown event");
    }
    file.events.push_back(e);
  }
};

}  // namespace

bool SessionRecordFile::HasFailedSave() const {
  for (const RecordEvent& e : events)
    if (e.kind == RecordEvent::Kind::Saved && !e.reached) return true;
  return false;
}

// The first Version event counts, even if the record holds several.
int32_t SessionRecordFile::GameVersion(int32_t fallback) const {
  for (const RecordEvent& e : events)
    if (e.kind == RecordEvent::Kind::Version) return static_cast<int32_t>(e.value);
  return fallback;
}

// Each Wait event ends one frame, so their count is the number of frames.
size_t SessionRecordFile::Frames() const {
  size_t n = 0;
  for (const RecordEvent& e : events) n += e.kind == RecordEvent::Kind::Wait ? 1 : 0;
  return n;
}

const char* RecordReasonText(uint8_t reason) {
  switch (reason) {
    case 0: return "the player asked for it";
    case 1: return "safe mode started";
    case 2: return "a save failed";
    default: return "an unknown reason";
  }
}

// Checks from the outside in: mark, format, trailer, length, hash, and only then the content. The
// result is returned once the last event is decoded; an error before that leaves the caller with
// nothing half read.
SessionRecordFile ParseSessionRecord(std::string_view bytes) {
  if (bytes.size() < 5 || bytes.substr(0, 4) != "TKRC") throw RecordError("not a Tankora session record");
  const auto version = static_cast<uint8_t>(bytes[4]);
  if (version > RecordFormatVersion)
    throw RecordError("written by a newer Tankora (record format " + std::to_string(version) +
                      "); this tankora-sim reads format " + std::to_string(RecordFormatVersion) +
                      ": replay it with the tankora-sim of that Tankora");
  if (version == 0) throw RecordError("record format 0 does not exist: the file is damaged");
  // The trailer: End, reason, full, the body's length and its hash.
  if (bytes.size() < TrailerSize + 5 || static_cast<uint8_t>(bytes[bytes.size() - TrailerSize]) != 0xFF)
    throw RecordError("cut short: the file ends before its trailer (" + std::to_string(bytes.size()) + " bytes)");
  const std::string_view trailer = bytes.substr(bytes.size() - TrailerSize);
  uint32_t length = 0;
  uint32_t hash = 0;
  for (int i = 0; i < 4; ++i) {
    // Counted from the start of the trailer, the length lies in bytes 3 to 6 and the hash in bytes
    // 7 to 10, both lowest byte first.
    length |= static_cast<uint32_t>(static_cast<uint8_t>(trailer[3 + i])) << (8 * i);
    hash |= static_cast<uint32_t>(static_cast<uint8_t>(trailer[7 + i])) << (8 * i);
  }
  // The length counts the mark and the header too, but not the trailer: a file of 100 bytes must
  // say 89.
  if (length != bytes.size() - TrailerSize)
    throw RecordError("cut short: the trailer counts " + std::to_string(length) + " bytes, the file holds " +
                      std::to_string(bytes.size() - TrailerSize));
  const std::string_view body = bytes.substr(0, length);
  if (Fnv1a(body) != hash) throw RecordError("damaged: its check sum does not match its bytes");
  if (trailer[1] > 2 || trailer[2] > 1) throw RecordError("damaged: an unknown trailer");

  SessionRecordFile file;
  file.formatVersion = version;
  file.reason = static_cast<uint8_t>(trailer[1]);
  file.isFull = trailer[2] == 1;
  Reader in(body);
  // Steps over the four-byte mark and the format byte, both checked above.
  in.Bytes(5);
  file.pluginVersion = in.ShortText();
  file.folderName = in.ShortText();
  file.poolFound = in.Byte() != 0;
  for (size_t i = 0; i < 4; ++i) {
    file.fieldInCode[i] = in.Byte() != 0;
    file.fieldCode[i] = in.U32();
  }
  file.settingsAtLoad = in.Bytes(in.U32());
  Decoder decoder{file, in, {}, {}, 0};
  while (!in.AtEnd()) decoder.Event(in.Byte());
  return file;
}

SessionRecordFile LoadSessionRecord(const std::string& path) {
  // Binary mode, since a translated line end on Windows would change the length and the hash.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordError("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return ParseSessionRecord(s.str());
}

}  // namespace sim
