// Replaying a session record: the plug-in runs against the recorded answers in their
// order. Every host entry (a game operation, a tick count, a frame's wait) must be the
// next one in the record, with the same arguments; the vehicle fields the plug-in
// reads between two entries are put into the model's objects before it reads them,
// and the fields it wrote are compared at the next entry. The first difference stops
// the run with both sides.
#include <cstring>
#include <sstream>

#include "core/session_record.h"
#include "game/vehicle_memory.h"
#include "model/text_format.h"
#include "run/host.h"
#include "scenario/scenario.h"

namespace sim {


namespace {

float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string FloatText(float f) { return FloatJson(f).dump(); }

std::string ArgText(Arg kind, uint32_t value, const std::string& text) {
  char hex[16];
  switch (kind) {
    case Arg::Int:
    case Arg::Handle:
      return std::to_string(static_cast<int32_t>(value));
    case Arg::Hash:
      std::snprintf(hex, sizeof hex, "0x%08X", value);
      return hex;
    case Arg::Bool:
      return value != 0 ? "true" : "false";
    case Arg::Float:
      return FloatText(AsFloat(value));
    case Arg::Text:
      return "\"" + ReadableText(text) + "\"";
    case Arg::InOutBlip:
      return "&" + std::to_string(static_cast<int32_t>(value));
    case Arg::OutInt:
    case Arg::OutHash:
    case Arg::OutVector:
      return "&out";
  }
  return "?";
}

const char* FieldName(uint8_t field) {
  constexpr const char* names[] = {"fuel level", "top gear", "RPM", "throttle"};
  return field < 4 ? names[field] : "field";
}

std::string FieldValueText(uint8_t field, uint32_t bits) {
  return field == 1 ? std::to_string(bits) : FloatText(AsFloat(bits));
}

constexpr size_t MaxRecordedText = 255;

// What a settings file says: its sections, keys and values in order, names in lower
// case, blanks, comments and line ends left out. Wine's profile calls rewrite a whole
// file where Windows and ours change one line, so a record made under Wine compares
// by this.
std::vector<std::string> IniMeaning(const std::string& text) {
  std::vector<std::string> entries;
  std::string section;
  std::istringstream in(text);
  const auto trim = [](std::string s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
  };
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = lower(trim(line.substr(1, line.find(']') - 1)));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    entries.push_back(section + "/" + lower(trim(line.substr(0, equals))) + "=" + trim(line.substr(equals + 1)));
  }
  return entries;
}

}  // namespace

std::string Host::RecordedCallText(const RecordEvent& e) const {
  const OpInfo& info = Info(e.op);
  std::string s(info.name);
  s += '(';
  for (size_t i = 0; i < info.argCount; ++i) {
    if (i > 0) s += ", ";
    const bool isText = info.args[i] == Arg::Text;
    s += ArgText(info.args[i], e.args[i], isText ? replay_->Text(e.args[i]) : std::string());
  }
  return s + ')';
}

std::string Host::AskedCallText(const OpInfo& info) const {
  std::string s(info.name);
  s += '(';
  for (size_t i = 0; i < info.argCount; ++i) {
    if (i > 0) s += ", ";
    uint32_t value = static_cast<uint32_t>(game_->RawArg(i));
    std::string text;
    if (info.args[i] == Arg::Text) text = game_->TextArg(i).substr(0, MaxRecordedText);
    if (info.args[i] == Arg::InOutBlip) value = static_cast<uint32_t>(*game_->OutArg(i));
    s += ArgText(info.args[i], value, text);
  }
  return s + ')';
}

std::string Host::RecordedEventText(const RecordEvent& e) const {
  using K = RecordEvent::Kind;
  switch (e.kind) {
    case K::Wait: return "the frame's end (scriptWait " + std::to_string(e.value) + ")";
    case K::Tick: return "a tick count read (" + std::to_string(e.value) + ")";
    case K::Key: return "a keyboard message (" + KeyName(e.value) + ")";
    case K::Call: return RecordedCallText(e);
    case K::Version: return "the game's build number asked";
    default: return "a vehicle field's use";
  }
}

void Host::Diverge(const std::string& asked, const std::string& recorded) {
  Fail("divergence at frame " + std::to_string(frame_) + ", record event " + std::to_string(replayAt_ + 1) +
       ":\n  the plug-in: " + asked + "\n  the record:  " + recorded);
}

const RecordEvent* Host::NextRecorded() const {
  return replayAt_ < replay_->events.size() ? &replay_->events[replayAt_] : nullptr;
}

// The record holds no more: the run ends there, as a success.
void Host::EndReplay() {
  replayEnded_ = true;
  if (inScript_ && context_) {
    context_->Yield();
    throw ScriptUnwind{};
  }
  throw HostFault{"the record ends"};
}

// The offset at which the plug-in reads a field: the one the game's code named, else
// the table's for the recorded build.
size_t Host::RecordedFieldOffset(uint8_t field) const {
  if (replay_->fieldInCode[field]) return replay_->fieldCode[field];
  const ::VehicleFieldOffsets* row = ::OffsetsForVersion(scenario_.gameVersion);
  if (row == nullptr) return 0;
  const uint32_t offsets[4] = {row->fuelLevel, row->tankFlag, row->engineFactorA, row->engineFactorB};
  return offsets[field];
}

void Host::PutRecordedField(int32_t vehicle, uint8_t field, uint32_t bits) {
  uint8_t* object = game_->world().pool.Object(vehicle);
  const size_t offset = RecordedFieldOffset(field);
  if (object == nullptr || offset == 0 || offset + 4 > ObjectSize) return;
  if (field == 1)
    object[offset] = static_cast<uint8_t>(bits);
  else
    std::memcpy(object + offset, &bits, 4);
}

// Before the plug-in runs on: the fields it will read until its next host entry.
void Host::ReplayLeave() {
  using K = RecordEvent::Kind;
  std::vector<std::pair<int32_t, uint8_t>> written;
  for (size_t i = replayAt_; i < replay_->events.size(); ++i) {
    const RecordEvent& e = replay_->events[i];
    if (e.kind == K::Read || e.kind == K::Write) {
      const bool isWritten = std::find(written.begin(), written.end(), std::pair(e.vehicle, e.field)) != written.end();
      if (isWritten) continue;
      game_->world().pool.SetLive(e.vehicle, e.reached);
      if (e.kind == K::Write) {
        written.emplace_back(e.vehicle, e.field);
        continue;
      }
      if (e.reached) PutRecordedField(e.vehicle, e.field, e.value);
    } else if (e.kind == K::Check) {
      game_->world().pool.SetLive(e.vehicle, true);
      for (uint8_t f = 0; f < 4; ++f) PutRecordedField(e.vehicle, f, e.first[f]);
    } else if (e.kind != K::Version && e.kind != K::Saved) {
      break;
    }
  }
}

// At a host entry: the fields written since the last one, the settings file after a
// save, and keyboard messages the game sent in between.
void Host::ReplayEnter() {
  using K = RecordEvent::Kind;
  while (const RecordEvent* e = NextRecorded()) {
    if (e->kind == K::Write && e->reached) {
      const uint8_t* object = game_->world().pool.Object(e->vehicle);
      uint32_t now = 0;
      if (object != nullptr) std::memcpy(&now, object + RecordedFieldOffset(e->field), 4);
      if (now != e->value)
        Diverge("vehicle " + std::to_string(e->vehicle) + "'s " + FieldName(e->field) + " holds " +
                    FieldValueText(e->field, now),
                "the plug-in wrote " + FieldValueText(e->field, e->value));
      replayReport_.FuelWritten(e->vehicle, AsFloat(e->value), now_);
    } else if (e->kind == K::Saved) {
      const std::string now = SettingsBytes().value_or("");
      if (IniMeaning(now) != IniMeaning(replay_->Text(e->value)))
        Diverge("the settings file after a save:\n" + ReadableText(now),
                "the settings file after a save:\n" + ReadableText(replay_->Text(e->value)));
      Note("settings saved");
    } else if (e->kind == K::Key) {
      ++replayAt_;
      DeliverRecordedKey(*e);
      continue;
    } else if (e->kind != K::Read && e->kind != K::Check && e->kind != K::Version && e->kind != K::Write) {
      return;
    }
    ++replayAt_;
  }
}

void Host::DeliverRecordedKey(const RecordEvent& e) {
  if (!keyboard_) return;
  const bool isUp = (e.keyFlags & 8) != 0;
  if (isUp || (e.keyFlags & 4) == 0) Note("key " + KeyName(e.value) + (isUp ? " up" : " down"));
  keyboard_(e.value, e.repeats, e.scanCode, e.keyFlags & 1, (e.keyFlags >> 1) & 1, (e.keyFlags >> 2) & 1,
            (e.keyFlags >> 3) & 1);
}

const RecordEvent& Host::ExpectRecorded(RecordEvent::Kind kind, const std::string& asked) {
  ReplayEnter();
  const RecordEvent* e = NextRecorded();
  if (e == nullptr) EndReplay();
  if (e->kind != kind) Diverge(asked, RecordedEventText(*e));
  return *e;
}

void Host::ReplayCall(const OpInfo& info) {
  const RecordEvent& e = ExpectRecorded(RecordEvent::Kind::Call, AskedCallText(info));
  if (e.op != info.op) Diverge(AskedCallText(info), RecordedCallText(e));
  for (size_t i = 0; i < info.argCount; ++i) {
    bool same = true;
    switch (info.args[i]) {
      case Arg::Text:
        same = game_->TextArg(i).substr(0, MaxRecordedText) == replay_->Text(e.args[i]);
        break;
      case Arg::OutInt:
      case Arg::OutHash:
      case Arg::OutVector:
        break;
      case Arg::InOutBlip:
        same = static_cast<uint32_t>(*game_->OutArg(i)) == e.args[i];
        break;
      default:
        same = static_cast<uint32_t>(game_->RawArg(i)) == e.args[i];
    }
    if (!same) Diverge(AskedCallText(info), RecordedCallText(e));
  }
  ++replayAt_;
  // Only what the plug-in reads of the answer was recorded.
  switch (static_cast<RecordResult>(e.resultKind)) {
    case RecordResult::None:
      break;
    case RecordResult::Vector:
      for (int k = 0; k < 3; ++k) std::memcpy(reinterpret_cast<uint8_t*>(game_->Result()) + 8 * k, &e.result[k], 4);
      break;
    default:
      std::memcpy(game_->Result(), &e.result[0], 4);
  }
  size_t out = 0;
  for (size_t i = 0; i < info.argCount; ++i) {
    const Arg kind = info.args[i];
    if (kind != Arg::OutInt && kind != Arg::OutHash && kind != Arg::InOutBlip) continue;
    *game_->OutArg(i) = e.outs[out];
    game_->OutValues().emplace_back(i, e.outs[out]);
    ++out;
  }
  // A position the game wrote: each float in its own 8-byte slot.
  for (size_t i = 0; i < info.argCount; ++i) {
    if (info.args[i] != Arg::OutVector) continue;
    auto* slots = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(game_->RawArg(i)));
    float xyz[3] = {};
    for (size_t k = 0; k < 3; ++k) {
      std::memcpy(slots + 8 * k, &e.outVector[k], 4);
      std::memcpy(&xyz[k], &e.outVector[k], 4);
    }
    game_->OutVector() = Vec3{xyz[0], xyz[1], xyz[2]};
  }
  replayReport_.Call(e, *replay_, now_, [this](const std::string& line) { Note(line); });
  ReplayLeave();
}

uint32_t Host::ReplayTick() {
  if (replayEnded_) return now_;
  const RecordEvent& e = ExpectRecorded(RecordEvent::Kind::Tick, "a tick count read");
  ++replayAt_;
  now_ = e.value;
  ReplayLeave();
  return now_;
}

void Host::ReplayWait(uint32_t ms) {
  const RecordEvent& e = ExpectRecorded(RecordEvent::Kind::Wait, "the frame's end (scriptWait " + std::to_string(ms) + ")");
  if (e.value != ms)
    Diverge("the frame's end (scriptWait " + std::to_string(ms) + ")", RecordedEventText(e));
  ++replayAt_;
}

bool Host::RunReplay() {
  while (!error_ && !replayEnded_) {
    try {
      ReplayEnter();
    } catch (const HostFault&) {
      break;
    }
    if (error_ || replayEnded_) break;
    if (NextRecorded() == nullptr) {
      replayEnded_ = true;
      break;
    }
    if (!script_) {
      RecordError("the plug-in registered no script function");
      break;
    }
    if (!context_) {
      context_ = std::make_unique<ScriptContext>(&Host::ScriptEntry, this, 1u << 20);
      ReplayLeave();
    }
    waiting_ = false;
    inScript_ = true;
    callsThisResume_ = 0;
    context_->Resume();
    inScript_ = false;
    if (context_->Finished() && !replayEnded_) RecordError("the script context ended");
    replayReport_.FrameEnded(now_, [this](const std::string& line) { Note(line); });
    ++frame_;
  }
  return !error_;
}

}  // namespace sim
