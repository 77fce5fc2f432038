// The game's answers to its operations: the arguments checked against the operation
// table as the game reads them, and each call answered by the file of its namespace
// (natives_*.cpp).
#include <cstdio>
#include <cstring>

#include "model/game.h"
#include "model/text_format.h"

namespace sim {

namespace {

// GameVector padding: bytes the game leaves as they were; a fixed pattern here shows
// a reader that takes the three floats packed.
constexpr uint32_t VectorPadding = 0x7FBADBADu;

}  // namespace

// A zero-terminated text, at most MaxTextBytes of it.
std::string Game::BoundedText(const char* p) {
  // Bounds the scan when no terminator turns up: a longer text is cut to its first 4096 bytes
  // without a refusal.
  constexpr size_t MaxTextBytes = 4096;
  size_t n = 0;
  while (n < MaxTextBytes && p[n] != '\0') ++n;
  return std::string(p, n);
}

// Lets a handler that sets no result, such as the one for SetVehicleUndriveable, leave 0 behind
// and not the previous call's value.
void Game::ClearResult() {
  std::memset(result_, 0, sizeof result_);
  outValues_.clear();
  outVector_.reset();
}

void Game::CheckArgs(const OpInfo& info) const {
  const std::string name(info.name);
  // Refuse throws, so the loop below runs only when args_ holds argCount entries and can index it
  // without a further check.
  if (args_.size() != info.argCount)
    Refuse(name + ": the game reads " + std::to_string(info.argCount) + " arguments, " + std::to_string(args_.size()) +
         " pushed");
  for (size_t i = 0; i < info.argCount; ++i) {
    const uint64_t v = args_[i];
    switch (info.args[i]) {
      case Arg::Int:
      case Arg::Hash:
      case Arg::Float:
      case Arg::Handle:
        // Arguments arrive in 64-bit slots, and these kinds use the low half alone. A -1 has to
        // come as 0xFFFFFFFF; sign-extended to 64 bits it is refused.
        if (v >> 32) Refuse(name + ": argument " + std::to_string(i + 1) + " has its high 32 bits set (" + Hex64(v) + ")");
        break;
      case Arg::Bool:
        if (v > 1) Refuse(name + ": argument " + std::to_string(i + 1) + " is a boolean but holds " + Hex64(v));
        break;
      case Arg::Text:
      case Arg::OutInt:
      case Arg::OutHash:
      case Arg::InOutBlip:
      case Arg::OutVector:
        // The handlers read or write through these addresses, so zero is stopped here. A nonzero
        // address is taken as it stands.
        if (v == 0) Refuse(name + ": argument " + std::to_string(i + 1) + " is a null address");
        break;
    }
  }
}

// Keeps the low 32 bits and reads them as signed: 0xFFFFFFFF becomes -1, the driver's seat in
// GetPedInVehicleSeat. Like the readers below, it does not check the index itself.
int32_t Game::IntArg(size_t i) const { return static_cast<int32_t>(static_cast<uint32_t>(args_[i])); }
uint32_t Game::HashArg(size_t i) const { return static_cast<uint32_t>(args_[i]); }
bool Game::BoolArg(size_t i) const { return args_[i] != 0; }
float Game::FloatArg(size_t i) const {
  // The slot holds the float's bit pattern, not a number to convert: 0x3F800000 has to read as
  // 1.0, where a cast would give 1065353216.
  const uint32_t bits = static_cast<uint32_t>(args_[i]);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
// Points into the caller's memory. TextArg copies the text, so use that for anything kept after
// the call.
const char* Game::TextPointer(size_t i) const { return reinterpret_cast<const char*>(static_cast<uintptr_t>(args_[i])); }
std::string Game::TextArg(size_t i) const { return BoundedText(TextPointer(i)); }
// Gives the caller's own variable, for reading as well as writing: RemoveBlip takes the handle
// from it, then sets it to 0.
int32_t* Game::OutArg(size_t i) const { return reinterpret_cast<int32_t*>(static_cast<uintptr_t>(args_[i])); }

// Writes four bytes only; the rest of result_ keeps what ClearResult left there.
void Game::SetIntResult(int32_t v) { std::memcpy(result_, &v, sizeof v); }
void Game::SetFloatResult(float v) { std::memcpy(result_, &v, sizeof v); }
void Game::SetVectorResult(Vec3 v) {
  const float xyz[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i) {
    // Each float starts an 8-byte slot: x at byte 0, y at 8, z at 16. With the padding, result_
    // needs at least 24 bytes.
    std::memcpy(reinterpret_cast<uint8_t*>(result_) + 8 * i, &xyz[i], 4);
    std::memcpy(reinterpret_cast<uint8_t*>(result_) + 8 * i + 4, &VectorPadding, 4);
  }
}

// Does not return, and callers such as CheckDecorator rely on that to go on without a branch of
// their own.
void Game::Refuse(const std::string& message) { throw GameRefusal{message}; }

// Reached from the default case of a handler when the switch in Answer sends it an operation it
// has no case for.
void Game::Unrouted(Op op) { Refuse(std::string(Info(op).name) + ": routed to a namespace that does not answer it"); }

// Each operation is answered by the file of its namespace in the game's own
// documentation (citizenfx/natives, one page per operation, named by each answer).
void Game::Answer(Op op, uint32_t now, uint32_t frame) {
  // Stored before the dispatch because handlers read them: TaskPlayAnim stamps the clip it starts
  // with now_.
  now_ = now;
  frame_ = frame;
  // There is no default: an operation not listed runs no handler and leaves the result as it was.
  // A new one needs a case here and another in its handler.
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
    // Blip operations have a handler of their own, but their names go through the same text
    // command state as help texts and subtitles.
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

// A text command left open at the end of a frame: the game would show nothing of it.
bool Game::CloseOpenTextCommand() {
  // Tells the caller whether a command was still open, and resets it so that the next frame starts
  // with none.
  if (textCommand_ == TextCommand::None) return false;
  textCommand_ = TextCommand::None;
  return true;
}

}  // namespace sim
