// The game operations: nativeInit / nativePush64 / nativeCall, checked against the
// operation table, answered by the game model and written to the trace.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host.h"
#include "sim_math.h"
#include "text_format.h"

namespace sim {

namespace {

// Runs the script's game operations through a three-step protocol: nativeInit picks the operation,
// nativePush64 adds raw 64-bit arguments, and nativeCall checks them against the operation table,
// executes the operation on the World and writes a trace line. The steps share pendingOp_, args_,
// initSeen_, outValues_ and result_, so they must come in that order, with a new nativeInit for
// each call. Text commands span several such calls, from an opener through added components to a
// closer, and keep their own state between them. Misuse by the script ends in Fail, while an
// unknown entity or blip mostly gets a neutral answer.
constexpr size_t MaxPushes = 32;
constexpr size_t MaxTextBytes = 4096;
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

// A zero-terminated text, at most MaxTextBytes of it.
std::string BoundedText(const char* p) {
  // The limit is tested before the byte is read, so a text with no terminator is read for 4096
  // bytes and no further. A longer text is cut there without notice.
  size_t n = 0;
  while (n < MaxTextBytes && p[n] != '\0') ++n;
  return std::string(p, n);
}

// The names are indexed by the numeric value of TextCommand, so their order must follow that
// enumeration.
const char* TextCommandName(int kind) {
  static constexpr const char* names[] = {"none", "notification", "help text", "subtitle", "blip name", "text"};
  return names[kind];
}

}  // namespace

// The shortest text that reads back as f, as the double nearest to it, so the trace
// shows 0.1f as 0.1. Both conversions are the standard library's own rather than the C
// runtime's, so every build prints the same digits.
nlohmann::ordered_json FloatJson(float f) {
  // JSON has no number for NaN or the infinities, so these go out as strings.
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  // to_chars picks the fewest digits that identify the float, and reading those digits as a double
  // gives the value to print. Widening 0.1f directly would show 0.10000000149011612. The buffer is
  // not zero-terminated, hence the explicit end pointer below.
  const auto written = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0.0;
  std::from_chars(buf, written.ptr, d);
  return d;
}

// Shared entry check of the three protocol steps. The code after a Fail, here and below, does not
// handle the failed case, so it depends on Fail not returning.
void Host::RequireScriptContext(const char* what) {
  if (!inScript_) Fail(std::string(what) + " called outside the script context");
  CountCall();
}

// Game operations and tick-count reads between two yields: a script that never
// yields would hang the run.
void Host::CountCall() {
  // The count goes up before the comparison, so 20,000,000 calls pass and the next one fails. Each
  // protocol step counts by itself: an operation with two arguments uses four.
  if (++callsThisResume_ > MaxCallsWithoutYield)
    Fail("the script made " + std::to_string(MaxCallsWithoutYield) + " host calls in one frame without yielding");
}

void Host::NativeInit(uint64_t hash) {
  // While the script is being unwound the three steps do nothing, so calls made during that time
  // neither fail nor change the model.
  if (unwinding_) return;
  RequireScriptContext("nativeInit");
  auto op = FindOp(hash);
  if (!op) Fail("nativeInit: unknown operation hash " + Hex64(hash));
  pendingOp_ = op;
  initSeen_ = true;
  // Values pushed for an earlier operation, finished or abandoned, must not count towards this
  // one.
  args_.clear();
}

void Host::NativePush64(uint64_t value) {
  if (unwinding_) return;
  RequireScriptContext("nativePush64");
  if (!initSeen_) Fail("nativePush64 without nativeInit");
  // Tested before the push, so 32 values fit and the 33rd fails. The message spells the number out
  // and has to change along with MaxPushes.
  if (args_.size() >= MaxPushes) Fail(std::string(Info(*pendingOp_).name) + ": more than 32 arguments pushed");
  args_.push_back(value);
}

// Returns the host's own result buffer, which the next call overwrites, so the script has to read
// its answer before calling again.
uint64_t* Host::NativeCall() {
  // Clearing first means that an operation which sets no result answers zero, and that a short
  // result leaves no old bytes behind it. It comes before the unwinding test so that such a call
  // also gets zeros.
  std::memset(result_, 0, sizeof result_);
  if (unwinding_) return result_;
  RequireScriptContext("nativeCall");
  if (!initSeen_) Fail("nativeCall without nativeInit");
  // Uses up the nativeInit: a second nativeCall or a late push without a new one fails.
  initSeen_ = false;
  const OpInfo& info = Info(*pendingOp_);
  CheckArgs(info);
  outValues_.clear();
  Execute(info.op);
  // Comes after Execute because the trace line includes the result and the values written through
  // out arguments.
  TraceCall(info);
  return result_;
}

// Compares count and raw form of the arguments with the table entry. Execute and the accessors
// below index args_ and follow addresses without further tests, so this has to run first. Messages
// number the arguments from 1.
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
        // A 32-bit value must arrive zero-extended: -1 as 0x00000000FFFFFFFF passes, while the
        // sign-extended 0xFFFFFFFFFFFFFFFF fails.
        if (v >> 32) Fail(name + ": argument " + std::to_string(i + 1) + " has its high 32 bits set (" + Hex64(v) + ")");
        break;
      case Arg::Bool:
        if (v > 1) Fail(name + ": argument " + std::to_string(i + 1) + " is a boolean but holds " + Hex64(v));
        break;
      case Arg::Text:
      case Arg::OutInt:
      case Arg::OutHash:
      case Arg::InOutBlip:
        // Only null is caught here; any other address is followed as it is.
        if (v == 0) Fail(name + ": argument " + std::to_string(i + 1) + " is a null address");
        break;
    }
  }
}

// Keeps the low 32 bits and reads them as signed, so 0xFFFFFFFF becomes -1.
int32_t Host::IntArg(size_t i) const { return static_cast<int32_t>(static_cast<uint32_t>(args_[i])); }
uint32_t Host::HashArg(size_t i) const { return static_cast<uint32_t>(args_[i]); }
bool Host::BoolArg(size_t i) const { return args_[i] != 0; }
float Host::FloatArg(size_t i) const {
  // The slot holds the float's bit pattern, not a converted number: 0x3F800000 is 1.0f. A plain
  // cast from the integer would give a different value.
  const uint32_t bits = static_cast<uint32_t>(args_[i]);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
const char* Host::TextPointer(size_t i) const { return reinterpret_cast<const char*>(static_cast<uintptr_t>(args_[i])); }
std::string Host::TextArg(size_t i) const { return BoundedText(TextPointer(i)); }
// Points into the script's own memory, so a write through it changes the script's variable.
int32_t* Host::OutArg(size_t i) const { return reinterpret_cast<int32_t*>(static_cast<uintptr_t>(args_[i])); }

// Fills only the first four bytes; the rest stay zero from the clearing in NativeCall.
void Host::SetIntResult(int32_t v) { std::memcpy(result_, &v, sizeof v); }
void Host::SetFloatResult(float v) { std::memcpy(result_, &v, sizeof v); }
void Host::SetVectorResult(Vec3 v) {
  const float xyz[3] = {v.x, v.y, v.z};
  // Each component takes an eight-byte slot, so x, y and z lie at offsets 0, 8 and 16 and result_
  // needs at least 24 bytes. A reader that expects packed floats at 0, 4 and 8 gets x, the padding
  // and y.
  for (int i = 0; i < 3; ++i) {
    std::memcpy(reinterpret_cast<uint8_t*>(result_) + 8 * i, &xyz[i], 4);
    std::memcpy(reinterpret_cast<uint8_t*>(result_) + 8 * i + 4, &VectorPadding, 4);
  }
}

// Starts a text command, of which one at most may be open. Both checks come before any state
// changes, and each opening operation passes its text entry as argument 0.
void Host::OpenText(TextCommand kind, const char* op) {
  if (textCommand_ != TextCommand::None)
    Fail(std::string(op) + ": a " + TextCommandName(static_cast<int>(textCommand_)) +
         " command is still open (text command out of order)");
  const std::string entry = TextArg(0);
  if (entry != "STRING") Fail(std::string(op) + ": unknown text entry \"" + entry + "\" (the game knows \"STRING\")");
  textCommand_ = kind;
  textComponents_.clear();
}

// The game reads the components when the command closes: each text must still be
// there, unchanged.
std::string Host::CloseText(TextCommand kind, const char* op) {
  if (textCommand_ != kind) {
    if (textCommand_ == TextCommand::None)
      Fail(std::string(op) + ": no " + TextCommandName(static_cast<int>(kind)) +
           " command open (text command out of order)");
    Fail(std::string(op) + ": the open command is a " + TextCommandName(static_cast<int>(textCommand_)) +
         " command (text command out of order)");
  }
  std::string text;
  for (const TextComponent& c : textComponents_) {
    // Reads the script's memory again and compares it with the copy taken when the component was
    // added. This catches a buffer that was reused or overwritten in between, within the first
    // 4096 bytes.
    if (BoundedText(c.pointer) != c.copy)
      Fail(std::string(op) + ": the text \"" + c.copy + "\" changed before its command closed");
    text += c.copy;
  }
  // Frees the slot for the next OpenText, which would otherwise fail.
  textCommand_ = TextCommand::None;
  textComponents_.clear();
  return text;
}

// Null for 0, for a freed handle and for a live entity that is not a vehicle, so each caller tests
// it.
const Vehicle* Host::VehicleArg(size_t i) const { return world_->VehicleByHandle(IntArg(i)); }

// Fails on an unknown name and, unless any is set, on a type that does not match the operation.
// The getters in Execute use std::get, which throws on the other type, so whatever else stores
// decorators must keep to the same types.
void Host::CheckDecorator(const std::string& name, bool wantInt, bool any, const char* op) {
  const bool isInt = name == "CC_iState";
  const bool isFloat = name == "CC_fInfluenceShouting" || name == "CC_fInfluenceDirectThreat" ||
                       name == "CokeInPossession";
  if (!isInt && !isFloat) Fail(std::string(op) + ": the game has no decorator \"" + name + "\"");
  if (!any && isInt != wantInt)
    Fail(std::string(op) + ": decorator \"" + name + "\" is " + (isInt ? "an int" : "a float"));
}

// Carries out one operation whose arguments CheckArgs has passed. Answers go into result_ through
// the Set functions; values written through an address are also added to outValues_ with their
// argument index, since TraceCall takes them from there.
void Host::Execute(Op op) {
  World& w = *world_;
  const std::string opName(Info(op).name);
  const char* opc = opName.c_str();
  switch (op) {
    case Op::PlayerId:
      SetIntResult(w.player.index);
      break;
    case Op::PlayerPedId:
      SetIntResult(w.player.ped);
      break;
    case Op::VehiclePedIsUsing: {
      const Vehicle* v = IntArg(0) == w.player.ped ? w.PlayerVehicle() : nullptr;
      SetIntResult(v ? v->handle : 0);
      break;
    }
    case Op::DoesEntityExist:
      SetIntResult(w.pool.IsLive(IntArg(0)) ? 1 : 0);
      break;
    case Op::IsPlayerControlOn:
      SetIntResult(IntArg(0) == w.player.index && w.player.control ? 1 : 0);
      break;
    case Op::GetEntityCoords:
    case Op::GetEntityForwardVector: {
      const int32_t e = IntArg(0);
      Vec3 pos;
      float heading = 0.0f;
      // The ped is not in the vehicle list, so it is tested first; in a vehicle it takes that
      // vehicle's position and heading. An unknown entity keeps the defaults: the origin, or the
      // direction of heading 0.
      if (e == w.player.ped) {
        pos = w.PlayerPosition();
        const Vehicle* v = w.PlayerVehicle();
        heading = v ? v->heading : w.player.heading;
      } else if (const Vehicle* v = w.VehicleByHandle(e)) {
        pos = v->pos;
        heading = v->heading;
      }
      SetVectorResult(op == Op::GetEntityCoords ? pos : Forward(heading));
      break;
    }
    case Op::GetEntitySpeed: {
      const int32_t e = IntArg(0);
      // A player on foot has no vehicle here and so reads as standing still.
      const Vehicle* v = e == w.player.ped ? w.PlayerVehicle() : w.VehicleByHandle(e);
      SetFloatResult(v ? w.Speed(*v) : 0.0f);
      break;
    }
    case Op::IsPedModel:
      SetIntResult(IntArg(0) == w.player.ped && HashArg(1) == w.player.model ? 1 : 0);
      break;
    case Op::GetVehicleClass: {
      const Vehicle* v = VehicleArg(0);
      SetIntResult(v ? v->vehicleClass : 0);
      break;
    }
    case Op::IsVehicleEngineRunning: {
      const Vehicle* v = VehicleArg(0);
      SetIntResult(v && w.EngineRunning(*v) ? 1 : 0);
      break;
    }
    case Op::SetVehicleUndriveable:
      // EngineRunning reads this flag, so setting it stops the engine and brings the speed to 0 at
      // once. engineOn is untouched, so clearing the flag lets the engine run again if there is
      // fuel.
      if (Vehicle* v = w.VehicleByHandle(IntArg(0))) v->undriveable = BoolArg(1);
      break;
    case Op::GetClosestVehicle: {
      const Vec3 at{FloatArg(0), FloatArg(1), FloatArg(2)};
      const float radius = FloatArg(3);
      int32_t best = 0;
      double bestDistance = 0.0;
      for (const Vehicle& v : w.vehicles) {
        const double d = Distance(at, v.pos);
        // best == 0 means nothing found yet. The radius is inclusive, and on equal distances the
        // vehicle spawned earlier stays. With radius 10 and distances 12, 8 and 5, the first is
        // skipped, 8 is taken and 5 replaces it.
        if (d <= radius && (best == 0 || d < bestDistance)) {
          best = v.handle;
          bestDistance = d;
        }
      }
      SetIntResult(best);
      break;
    }
    case Op::DecorExistOn:
    case Op::DecorGetInt:
    case Op::DecorGetFloat:
    case Op::DecorSetInt:
    case Op::DecorSetFloat:
    case Op::DecorRemove: {
      const std::string name = TextArg(1);
      const bool any = op == Op::DecorExistOn || op == Op::DecorRemove;
      const bool wantInt = op == Op::DecorGetInt || op == Op::DecorSetInt;
      // Comes before the vehicle lookup, so a wrong name or type fails even when the handle is
      // dead.
      CheckDecorator(name, wantInt, any, opc);
      Vehicle* v = w.VehicleByHandle(IntArg(0));
      if (!v) {
        // Four zero bytes read as false, 0 or 0.0f, so one line answers all six operations.
        SetIntResult(0);
        break;
      }
      auto it = v->decorators.find(name);
      switch (op) {
        case Op::DecorExistOn:
          SetIntResult(it != v->decorators.end() ? w.decorExistTrue : 0);
          break;
        case Op::DecorGetInt:
          SetIntResult(it != v->decorators.end() ? std::get<int32_t>(it->second) : 0);
          break;
        case Op::DecorGetFloat:
          SetFloatResult(it != v->decorators.end() ? std::get<float>(it->second) : 0.0f);
          break;
        case Op::DecorSetInt:
          v->decorators[name] = IntArg(2);
          SetIntResult(1);
          break;
        case Op::DecorSetFloat:
          if (w.onFloatDecorator) w.onFloatDecorator(*v, name, FloatArg(2));
          v->decorators[name] = FloatArg(2);
          SetIntResult(1);
          break;
        // Only DecorRemove gets here. The answer is set before the erase, which invalidates the
        // iterator.
        default:
          SetIntResult(it != v->decorators.end() ? 1 : 0);
          if (it != v->decorators.end()) v->decorators.erase(it);
          break;
      }
      break;
    }
    case Op::GetCurrentPedWeapon: {
      const bool isPlayer = IntArg(0) == w.player.ped;
      const uint32_t weapon = isPlayer ? w.player.weapon : UnarmedHash;
      std::memcpy(OutArg(1), &weapon, sizeof weapon);
      // The index is the argument's position, by which TraceCall finds the value; it turns the
      // signed number back into a hash there.
      outValues_.push_back({1, static_cast<int32_t>(weapon)});
      // Being unarmed answers false, although the unarmed hash has been written to the out
      // argument.
      SetIntResult(isPlayer && weapon != UnarmedHash ? 1 : 0);
      break;
    }
    case Op::GetAmmoInPedWeapon: {
      int32_t ammo = 0;
      if (IntArg(0) == w.player.ped) {
        auto it = w.player.ammo.find(HashArg(1));
        if (it != w.player.ammo.end()) ammo = it->second;
      }
      SetIntResult(ammo);
      break;
    }
    case Op::SetPedAmmo:
      if (IntArg(0) == w.player.ped) {
        auto it = w.player.ammo.find(HashArg(1));
        // Changes the ammo only of a weapon already in the map, so it never gives the player a new
        // one. Negative amounts become 0.
        if (it != w.player.ammo.end()) it->second = std::max(0, IntArg(2));
      }
      break;
    case Op::RequestAnimDict:
      // emplace leaves an existing entry alone, so a script that repeats the request every frame
      // does not set its frame count back to 0.
      w.animRequests.emplace(TextArg(0), 0);
      break;
    case Op::HasAnimDictLoaded:
      SetIntResult(w.AnimDictLoaded(TextArg(0)) ? 1 : 0);
      break;
    case Op::TaskPlayAnim: {
      const std::string dict = TextArg(1);
      const bool loaded = w.AnimDictLoaded(dict);
      if (IntArg(0) == w.player.ped && loaded) {
        w.animations.push_back({now_, dict, TextArg(2)});
        Note("player plays " + dict + " / " + TextArg(2));
        pourReport_.ClipStarted(w, dict, TextArg(2), now_);
      } else {
        // A clip that cannot play is noted, not failed. When both conditions are unmet the note
        // says "not loaded".
        Note("animation " + dict + " / " + TextArg(2) + " not played (" + (loaded ? "not the player" : "not loaded") +
             ")");
      }
      break;
    }
    case Op::ShowHudComponentThisFrame:
      w.frame.hudComponents.push_back(IntArg(0));
      break;
    case Op::GetHashKey:
      SetIntResult(static_cast<int32_t>(JoaatLower(TextArg(0))));
      break;
    case Op::StatGetInt: {
      auto it = w.stats.find(HashArg(0));
      if (w.statReadable && it != w.stats.end()) {
        *OutArg(1) = it->second;
        outValues_.push_back({1, it->second});
        SetIntResult(1);
      } else {
        // The script's variable is left as it was and nothing goes into outValues_, so the trace
        // shows null for that argument.
        SetIntResult(0);
      }
      break;
    }
    case Op::StatSetInt: {
      auto it = w.stats.find(HashArg(0));
      // Only existing stats can be set; an unknown hash answers false and adds nothing.
      // statReadable affects reading alone.
      if (it != w.stats.end()) it->second = IntArg(1);
      SetIntResult(it != w.stats.end() ? 1 : 0);
      break;
    }
    case Op::AddBlipForCoord: {
      Blip b;
      b.handle = w.nextBlip++;
      b.pos = {FloatArg(0), FloatArg(1), FloatArg(2)};
      w.blips[b.handle] = b;
      SetIntResult(b.handle);
      break;
    }
    case Op::SetBlipSprite:
    case Op::SetBlipAsShortRange:
    case Op::SetBlipRoute:
    case Op::SetBlipRouteColour:
    case Op::SetBlipFlashes: {
      auto it = w.blips.find(IntArg(0));
      // A handle with no blip is ignored, whichever of the five settings was asked for.
      if (it == w.blips.end()) break;
      Blip& b = it->second;
      if (op == Op::SetBlipSprite) b.sprite = IntArg(1);
      if (op == Op::SetBlipAsShortRange) b.shortRange = BoolArg(1);
      if (op == Op::SetBlipRoute) b.route = BoolArg(1);
      if (op == Op::SetBlipRouteColour) b.routeColour = IntArg(1);
      if (op == Op::SetBlipFlashes) b.flashes = BoolArg(1);
      break;
    }
    case Op::BeginBlipName:
      OpenText(TextCommand::BlipName, opc);
      break;
    case Op::EndBlipName: {
      // Closing comes before the lookup, so the command ends even when the blip no longer exists.
      const std::string text = CloseText(TextCommand::BlipName, opc);
      auto it = w.blips.find(IntArg(0));
      if (it != w.blips.end()) it->second.name = text;
      break;
    }
    case Op::RemoveBlip: {
      int32_t* slot = OutArg(0);
      // The handle is recorded before the slot is zeroed, so the trace shows which blip was asked
      // to go.
      outValues_.push_back({0, *slot});
      w.blips.erase(*slot);
      *slot = 0;
      break;
    }
    case Op::TravelDistanceBetweenPoints:
    case Op::VectorDistance: {
      const Vec3 a{FloatArg(0), FloatArg(1), FloatArg(2)};
      const Vec3 b{FloatArg(3), FloatArg(4), FloatArg(5)};
      const double d = Distance(a, b);
      // The road length is the straight distance times roadFactor: at the default 1.25, 100 m
      // becomes 125 m.
      SetFloatResult(static_cast<float>(op == Op::VectorDistance ? d : d * w.roadFactor));
      break;
    }
    case Op::PlaySoundFrontend: {
      Sound s{now_, frame_, IntArg(0), TextArg(1), TextArg(2)};
      // The note is built from s before s is moved into the list below.
      Note("sound " + s.name + " (" + s.set + ")");
      w.sounds.push_back(std::move(s));
      break;
    }
    case Op::IsControlPressed:
    case Op::DisableControlAction: {
      const int32_t group = IntArg(0);
      // Groups 0 to 2 are accepted, but only group 2 has any state: the others read as not
      // pressed, and disabling in them does nothing.
      if (group < 0 || group > 2) Fail(opName + ": the game has no control group " + std::to_string(group));
      const int32_t control = IntArg(1);
      if (op == Op::IsControlPressed) {
        // A disabled control reads as not pressed even while it is held.
        SetIntResult(group == 2 && w.controlsHeld.count(control) && !w.controlsDisabled.count(control) ? 1 : 0);
      } else if (group == 2 && BoolArg(2)) {
        w.controlsDisabled.insert(control);
        w.frame.disabledControls.push_back(control);
      }
      break;
    }
    case Op::SetNotificationTextEntry:
      OpenText(TextCommand::Notification, opc);
      break;
    case Op::BeginHelpText:
      OpenText(TextCommand::Help, opc);
      break;
    case Op::BeginSubtitle:
      OpenText(TextCommand::Subtitle, opc);
      break;
    case Op::SetTextEntry:
      OpenText(TextCommand::Display, opc);
      break;
    case Op::AddTextComponentString:
      if (textCommand_ == TextCommand::None)
        Fail(opName + ": no text command open (text command out of order)");
      // Keeps the address beside the copy so that CloseText can tell whether the text has changed
      // since.
      textComponents_.push_back({TextPointer(0), TextArg(0)});
      break;
    case Op::DrawNotification: {
      // Braced initialisers run left to right, so the handle is taken first and the text command
      // is closed after it.
      Notification n{w.nextNotification++, CloseText(TextCommand::Notification, opc), now_};
      w.notifications.push_back(n);
      SetIntResult(n.handle);
      break;
    }
    case Op::RemoveNotification: {
      const int32_t h = IntArg(0);
      for (size_t i = 0; i < w.notifications.size(); ++i) {
        if (w.notifications[i].handle != h) continue;
        // The loop ends right after the erase, which shifts the later elements down. An unknown
        // handle changes nothing.
        w.notifications.erase(w.notifications.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
      break;
    }
    case Op::EndHelpText: {
      const std::string text = CloseText(TextCommand::Help, opc);
      w.frame.helpText = text;
      // With several help texts in one frame the last text wins, but a beep asked for by any of
      // them stays.
      w.frame.helpBeep = w.frame.helpBeep || BoolArg(2);
      break;
    }
    case Op::EndSubtitle: {
      w.subtitle = CloseText(TextCommand::Subtitle, opc);
      // A negative duration counts as 0. At tick 10000, a duration of 2500 ends the subtitle at
      // 12500.
      w.subtitleUntil = now_ + static_cast<uint32_t>(std::max(0, IntArg(0)));
      break;
    }
    case Op::SetTextFont:
      // The style operations from here to SetTextEdge only collect into textState_; DrawText takes
      // a copy of it, so they have to come before the draw they are meant for.
      textState_.font = IntArg(0);
      break;
    case Op::SetTextScale:
      textState_.scaleX = FloatArg(0);
      textState_.scale = FloatArg(1);
      break;
    case Op::SetTextColour:
      for (int i = 0; i < 4; ++i) textState_.colour[i] = IntArg(static_cast<size_t>(i));
      break;
    case Op::SetTextCentre:
      textState_.centre = BoolArg(0);
      break;
    case Op::SetTextDropShadow:
      for (int i = 0; i < 5; ++i) textState_.dropShadow[i] = IntArg(static_cast<size_t>(i));
      break;
    case Op::SetTextEdge:
      for (int i = 0; i < 5; ++i) textState_.edge[i] = IntArg(static_cast<size_t>(i));
      break;
    case Op::DrawText: {
      DrawnText t{CloseText(TextCommand::Display, opc), FloatArg(0), FloatArg(1), textState_};
      w.frame.texts.push_back(std::move(t));
      // The game's text state holds for one draw.
      textState_ = {};
      break;
    }
    case Op::DrawRect: {
      DrawnRect r{FloatArg(0), FloatArg(1), FloatArg(2), FloatArg(3), {IntArg(4), IntArg(5), IntArg(6), IntArg(7)}};
      w.frame.rects.push_back(r);
      break;
    }
    case Op::GetScreenResolution:
      *OutArg(0) = w.screenWidth;
      *OutArg(1) = w.screenHeight;
      outValues_.push_back({0, w.screenWidth});
      outValues_.push_back({1, w.screenHeight});
      break;
    case Op::GetAspectRatio:
      SetFloatResult(w.aspect);
      break;
  }
}

void Host::TraceCall(const OpInfo& info) {
  // Building the JSON is skipped when neither the kept trace nor a file wants it.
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
        // Text is read from the script's memory again, after the operation has run, with the same
        // 4096-byte limit.
        args.push_back(TextArg(i));
        break;
      case Arg::OutInt:
      case Arg::OutHash:
      case Arg::InOutBlip: {
        // Stays null unless the operation reported a value for this argument, which tells "not
        // written" apart from a written 0.
        nlohmann::ordered_json value = nullptr;
        for (auto& [index, v] : outValues_)
          if (index == i) value = info.args[i] == Arg::OutHash ? nlohmann::ordered_json(Hex32(static_cast<uint32_t>(v)))
                                                               : nlohmann::ordered_json(v);
        args.push_back(value);
        break;
      }
    }
  }
  line["args"] = std::move(args);
  int32_t i32 = 0;
  float f32 = 0.0f;
  // The same four bytes are taken both as an integer and as a float; the table's result type
  // decides which one is used. An operation without a result gets no "ret" at all.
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
      // Steps by eight bytes as SetVectorResult does, leaving the padding out of the trace.
      for (int k = 0; k < 3; ++k) std::memcpy(&xyz[k], reinterpret_cast<uint8_t*>(result_) + 8 * k, 4);
      line["ret"] = {FloatJson(xyz[0]), FloatJson(xyz[1]), FloatJson(xyz[2])};
      break;
    }
  }
  WriteTraceLine(JsonLine(line));
}

}  // namespace sim
