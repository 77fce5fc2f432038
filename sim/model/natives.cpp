// The game operations: nativeInit / nativePush64 / nativeCall, checked against the
// operation table, answered by the namespace files (natives_*.cpp) and written to the trace.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "model/sim_math.h"
#include "model/text_format.h"
#include "run/host.h"

namespace sim {

namespace {

constexpr size_t MaxPushes = 32;
constexpr uint64_t MaxCallsWithoutYield = 20'000'000;
// GameVector padding: bytes the game leaves as they were; a fixed pattern here shows
// a reader that takes the three floats packed.
constexpr uint32_t VectorPadding = 0x7FBADBADu;

std::string Hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

std::string Hex64(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// The shortest text that reads back as f, as the double nearest to it, so the trace
// shows 0.1f as 0.1. Both conversions are the standard library's own rather than the C
// runtime's, so every build prints the same digits.
nlohmann::ordered_json FloatJson(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  const auto written = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0.0;
  std::from_chars(buf, written.ptr, d);
  return d;
}

void Host::RequireScriptContext(const char* what) {
  if (!inScript_) Fail(std::string(what) + " called outside the script context");
  CountCall();
}

// Game operations and tick-count reads between two yields: a script that never
// yields would hang the run.
void Host::CountCall() {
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
  args_.clear();
}

void Host::NativePush64(uint64_t value) {
  if (unwinding_) return;
  RequireScriptContext("nativePush64");
  if (!initSeen_) Fail("nativePush64 without nativeInit");
  if (args_.size() >= MaxPushes) Fail(std::string(Info(*pendingOp_).name) + ": more than 32 arguments pushed");
  args_.push_back(value);
}

// A zero-terminated text, at most MaxTextBytes of it.
std::string Host::BoundedText(const char* p) {
  constexpr size_t MaxTextBytes = 4096;
  size_t n = 0;
  while (n < MaxTextBytes && p[n] != '\0') ++n;
  return std::string(p, n);
}

uint64_t* Host::NativeCall() {
  std::memset(result_, 0, sizeof result_);
  if (unwinding_) return result_;
  RequireScriptContext("nativeCall");
  if (!initSeen_) Fail("nativeCall without nativeInit");
  initSeen_ = false;
  const OpInfo& info = Info(*pendingOp_);
  CheckArgs(info);
  outValues_.clear();
  outVector_.reset();
  if (replay_)
    ReplayCall(info);
  else
    Execute(info.op);
  TraceCall(info);
  return result_;
}

void Host::CheckArgs(const OpInfo& info) {
  const std::string name(info.name);
  if (args_.size() != info.argCount)
    Fail(name + ": the game reads " + std::to_string(info.argCount) + " arguments, " + std::to_string(args_.size()) +
         " pushed");
  for (size_t i = 0; i < info.argCount; ++i) {
    const uint64_t v = args_[i];
    switch (info.args[i]) {
      case Arg::Int:
      case Arg::Hash:
      case Arg::Float:
      case Arg::Handle:
        if (v >> 32) Fail(name + ": argument " + std::to_string(i + 1) + " has its high 32 bits set (" + Hex64(v) + ")");
        break;
      case Arg::Bool:
        if (v > 1) Fail(name + ": argument " + std::to_string(i + 1) + " is a boolean but holds " + Hex64(v));
        break;
      case Arg::Text:
      case Arg::OutInt:
      case Arg::OutHash:
      case Arg::InOutBlip:
      case Arg::OutVector:
        if (v == 0) Fail(name + ": argument " + std::to_string(i + 1) + " is a null address");
        break;
    }
  }
}

int32_t Host::IntArg(size_t i) const { return static_cast<int32_t>(static_cast<uint32_t>(args_[i])); }
uint32_t Host::HashArg(size_t i) const { return static_cast<uint32_t>(args_[i]); }
bool Host::BoolArg(size_t i) const { return args_[i] != 0; }
float Host::FloatArg(size_t i) const {
  const uint32_t bits = static_cast<uint32_t>(args_[i]);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
const char* Host::TextPointer(size_t i) const { return reinterpret_cast<const char*>(static_cast<uintptr_t>(args_[i])); }
std::string Host::TextArg(size_t i) const { return BoundedText(TextPointer(i)); }
int32_t* Host::OutArg(size_t i) const { return reinterpret_cast<int32_t*>(static_cast<uintptr_t>(args_[i])); }

void Host::SetIntResult(int32_t v) { std::memcpy(result_, &v, sizeof v); }
void Host::SetFloatResult(float v) { std::memcpy(result_, &v, sizeof v); }
void Host::SetVectorResult(Vec3 v) {
  const float xyz[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(reinterpret_cast<uint8_t*>(result_) + 8 * i, &xyz[i], 4);
    std::memcpy(reinterpret_cast<uint8_t*>(result_) + 8 * i + 4, &VectorPadding, 4);
  }
}

void Host::Unrouted(Op op) { Fail(std::string(Info(op).name) + ": routed to a namespace that does not answer it"); }

// Each operation is answered by the file of its namespace in the game's own
// documentation (citizenfx/natives, one page per operation, named by each answer).
void Host::Execute(Op op) {
  switch (op) {
    case Op::PlayerId:
    case Op::PlayerPedId:
    case Op::IsPlayerControlOn:
      ExecutePlayer(op);
      break;
    case Op::VehiclePedIsUsing:
    case Op::IsPedModel:
    case Op::DoesEntityExist:
    case Op::GetEntityCoords:
    case Op::GetEntityForwardVector:
    case Op::GetEntitySpeed:
      ExecuteEntity(op);
      break;
    case Op::GetVehicleClass:
    case Op::IsVehicleEngineRunning:
    case Op::SetVehicleUndriveable:
    case Op::GetClosestVehicle:
    case Op::GetPedInVehicleSeat:
      ExecuteVehicle(op);
      break;
    case Op::DecorExistOn:
    case Op::DecorGetInt:
    case Op::DecorGetFloat:
    case Op::DecorSetInt:
    case Op::DecorSetFloat:
    case Op::DecorRemove:
    case Op::DecorIsRegisteredAsType:
      ExecuteDecorator(op);
      break;
    case Op::GetCurrentPedWeapon:
    case Op::GetAmmoInPedWeapon:
    case Op::SetPedAmmo:
      ExecuteWeapon(op);
      break;
    case Op::RequestAnimDict:
    case Op::HasAnimDictLoaded:
    case Op::TaskPlayAnim:
      ExecuteAnimation(op);
      break;
    case Op::ShowHudComponentThisFrame:
    case Op::SetNotificationTextEntry:
    case Op::BeginHelpText:
    case Op::BeginSubtitle:
    case Op::SetTextEntry:
    case Op::AddTextComponentString:
    case Op::DrawNotification:
    case Op::RemoveNotification:
    case Op::EndHelpText:
    case Op::EndSubtitle:
    case Op::SetTextFont:
    case Op::SetTextScale:
    case Op::SetTextColour:
    case Op::SetTextCentre:
    case Op::SetTextDropShadow:
    case Op::SetTextEdge:
    case Op::DrawText:
      ExecuteHud(op);
      break;
    case Op::AddBlipForCoord:
    case Op::SetBlipSprite:
    case Op::SetBlipAsShortRange:
    case Op::SetBlipRoute:
    case Op::SetBlipRouteColour:
    case Op::SetBlipFlashes:
    case Op::BeginBlipName:
    case Op::EndBlipName:
    case Op::RemoveBlip:
      ExecuteBlip(op);
      break;
    case Op::DrawRect:
    case Op::GetScreenResolution:
    case Op::GetAspectRatio:
      ExecuteGraphics(op);
      break;
    case Op::TravelDistanceBetweenPoints:
    case Op::GetClosestVehicleNode:
      ExecutePath(op);
      break;
    case Op::VectorDistance:
    case Op::GetHashKey:
      ExecuteMisc(op);
      break;
    case Op::StatGetInt:
    case Op::StatSetInt:
      ExecuteStats(op);
      break;
    case Op::PlaySoundFrontend:
      ExecuteAudio(op);
      break;
    case Op::IsControlPressed:
    case Op::DisableControlAction:
      ExecutePad(op);
      break;
  }
}

void Host::TraceCall(const OpInfo& info) {
  if (!options_.keepTrace && !traceFile_.is_open()) return;
  nlohmann::ordered_json line;
  line["t"] = now_;
  line["f"] = frame_;
  line["op"] = info.name;
  nlohmann::ordered_json args = nlohmann::ordered_json::array();
  for (size_t i = 0; i < info.argCount; ++i) {
    switch (info.args[i]) {
      case Arg::Int:
      case Arg::Handle:
        args.push_back(IntArg(i));
        break;
      case Arg::Hash:
        args.push_back(Hex32(HashArg(i)));
        break;
      case Arg::Bool:
        args.push_back(BoolArg(i));
        break;
      case Arg::Float:
        args.push_back(FloatJson(FloatArg(i)));
        break;
      case Arg::Text:
        args.push_back(TextArg(i));
        break;
      case Arg::OutInt:
      case Arg::OutHash:
      case Arg::InOutBlip: {
        nlohmann::ordered_json value = nullptr;
        for (auto& [index, v] : outValues_)
          if (index == i) value = info.args[i] == Arg::OutHash ? nlohmann::ordered_json(Hex32(static_cast<uint32_t>(v)))
                                                               : nlohmann::ordered_json(v);
        args.push_back(value);
        break;
      }
      case Arg::OutVector:
        args.push_back(outVector_ ? nlohmann::ordered_json::array({FloatJson(outVector_->x), FloatJson(outVector_->y),
                                                                   FloatJson(outVector_->z)})
                                  : nlohmann::ordered_json(nullptr));
        break;
    }
  }
  line["args"] = std::move(args);
  int32_t i32 = 0;
  float f32 = 0.0f;
  std::memcpy(&i32, result_, 4);
  std::memcpy(&f32, result_, 4);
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
      for (int k = 0; k < 3; ++k) std::memcpy(&xyz[k], reinterpret_cast<uint8_t*>(result_) + 8 * k, 4);
      line["ret"] = {FloatJson(xyz[0]), FloatJson(xyz[1]), FloatJson(xyz[2])};
      break;
    }
  }
  WriteTraceLine(JsonLine(line));
}

}  // namespace sim
