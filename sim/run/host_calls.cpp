// The host operations of a game call (nativeInit, nativePush64, nativeCall): checked
// against the script context, answered by the Game (or the session record being
// replayed) and written to the trace.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "model/text_format.h"
#include "run/host.h"

namespace sim {

namespace {

// Takes one game call in three steps that must come in order: NativeInit picks the operation,
// NativePush64 adds its arguments one by one, and NativeCall gets the answer and returns a pointer
// to the Game's result storage. Between the steps the call lives in pendingOp_, initSeen_ and the
// Game's argument list, so just one call can be under construction at a time. While the script is
// being unwound, the three entries return before any check, so they cannot fail again. After an
// answer, its news goes to the pour report and timeline first, then the trace line is built.
constexpr size_t MaxPushes = 32;
constexpr uint64_t MaxCallsWithoutYield = 20'000'000;

}  // namespace

// Counts as well as checks, so one operation with two arguments uses four of the calls allowed
// between yields: init, two pushes and the call.
void Host::RequireScriptContext(const char* what) {
  if (!inScript_) Fail(std::string(what) + " called outside the script context");
  CountCall();
}

// Game operations and tick-count reads between two yields: a script that never
// yields would hang the run.
void Host::CountCall() {
  // Call 20,000,000 still passes and the next one fails; the count starts again from zero whenever
  // the script is resumed.
  if (++callsThisResume_ > MaxCallsWithoutYield)
    Fail("the script made " + std::to_string(MaxCallsWithoutYield) + " host calls in one frame without yielding");
}

void Host::NativeInit(uint64_t hash) {
  if (unwinding_) return;
  RequireScriptContext("nativeInit");
  auto op = FindOp(hash);
  if (!op) Fail("nativeInit: unknown operation hash " + Hex64(hash));
  pendingOp_ = op;
  initSeen_ = true;
  game_->BeginCall();
}

void Host::NativePush64(uint64_t value) {
  if (unwinding_) return;
  RequireScriptContext("nativePush64");
  // This relies on Fail not returning: before the first nativeInit pendingOp_ is empty, and the
  // next line dereferences it.
  if (!initSeen_) Fail("nativePush64 without nativeInit");
  if (game_->ArgCount() >= MaxPushes) Fail(std::string(Info(*pendingOp_).name) + ": more than 32 arguments pushed");
  game_->Push(value);
}

uint64_t* Host::NativeCall() {
  Game& game = *game_;
  game.ClearResult();
  if (unwinding_) return game.Result();
  RequireScriptContext("nativeCall");
  if (!initSeen_) Fail("nativeCall without nativeInit");
  // pendingOp_ keeps its value after the call, so this flag alone stops a second nativeCall from
  // reusing the old operation.
  initSeen_ = false;
  const OpInfo& info = Info(*pendingOp_);
  // A refusal is told once the handler is left: Fail may switch to the frame loop.
  std::optional<std::string> refusal;
  try {
    game.CheckArgs(info);
    if (replay_)
      ReplayCall(info);
    else
      game.Answer(info.op, now_, frame_);
  } catch (const GameRefusal& e) {
    refusal = e.message;
  }
  // Taken before the refusal is raised, so notes made up to that point still reach the timeline.
  TakeCallNews();
  if (refusal) Fail(*refusal);
  TraceCall(info);
  return game.Result();
}

// What the answer told: the jerry can's pour follows the animations asked for, and the
// timeline gets the answer's lines.
void Host::TakeCallNews() {
  const CallNews news = game_->TakeNews();
  for (const CallNews::Animation& a : news.animations) {
    if (a.clip)
      pourReport_.ClipAsked(game_->world(), a.dictionary, *a.clip, a.isPlayed, now_);
    else
      pourReport_.DictionaryAsked(a.dictionary);
  }
  for (const std::string& line : news.notes) Note(line);
}

void Host::TraceCall(const OpInfo& info) {
  if (!options_.keepTrace && !traceFile_.is_open()) return;
  const Game& game = *game_;
  nlohmann::ordered_json line;
  line["t"] = now_;
  line["f"] = frame_;
  line["op"] = info.name;
  nlohmann::ordered_json args = nlohmann::ordered_json::array();
  for (size_t i = 0; i < info.argCount; ++i) {
    switch (info.args[i]) {
      case Arg::Int:
      case Arg::Handle:
        args.push_back(game.IntArg(i));
        break;
      case Arg::Hash:
        args.push_back(Hex32(game.HashArg(i)));
        break;
      case Arg::Bool:
        args.push_back(game.BoolArg(i));
        break;
      case Arg::Float:
        args.push_back(FloatJson(game.FloatArg(i)));
        break;
      case Arg::Text:
        args.push_back(game.TextArg(i));
        break;
      case Arg::OutInt:
      case Arg::OutHash:
      case Arg::InOutBlip: {
        // Stays null in the trace when the answer wrote nothing to this argument.
        nlohmann::ordered_json value = nullptr;
        for (auto& [index, v] : game.OutValues())
          if (index == i) value = info.args[i] == Arg::OutHash ? nlohmann::ordered_json(Hex32(static_cast<uint32_t>(v)))
                                                               : nlohmann::ordered_json(v);
        args.push_back(value);
        break;
      }
      case Arg::OutVector:
        args.push_back(game.OutVector() ? nlohmann::ordered_json::array({FloatJson(game.OutVector()->x),
                                                                       FloatJson(game.OutVector()->y),
                                                                       FloatJson(game.OutVector()->z)})
                                  : nlohmann::ordered_json(nullptr));
        break;
    }
  }
  line["args"] = std::move(args);
  int32_t i32 = 0;
  float f32 = 0.0f;
  // The same four bytes are read both ways and info.result picks one: a float 1.0 would show as
  // 1065353216 in i32.
  std::memcpy(&i32, game.Result(), 4);
  std::memcpy(&f32, game.Result(), 4);
  switch (info.result) {
    case Result::None:
      break;
    case Result::Int:
    case Result::Handle:
      line["ret"] = i32;
      break;
    case Result::Hash:
      line["ret"] = Hex32(static_cast<uint32_t>(i32));
      break;
    case Result::Bool:
      line["ret"] = i32 != 0;
      break;
    case Result::Float:
      line["ret"] = FloatJson(f32);
      break;
    case Result::Vector: {
      float xyz[3];
      // Each component fills the start of its own 8-byte slot, so x, y and z lie at bytes 0, 8 and
      // 16.
      for (int k = 0; k < 3; ++k) std::memcpy(&xyz[k], reinterpret_cast<const uint8_t*>(game.Result()) + 8 * k, 4);
      line["ret"] = {FloatJson(xyz[0]), FloatJson(xyz[1]), FloatJson(xyz[2])};
      break;
    }
  }
  WriteTraceLine(JsonLine(line));
}

}  // namespace sim
