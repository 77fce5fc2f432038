// Scenario steps: running them one by one, and what each verb does to the world.
#include "run/host.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "model/game_controls.h"
#include "model/sim_math.h"
#include "model/text_format.h"

namespace sim {

namespace {

constexpr float LeaveOffset = 2.0f;  // metres to the driver's side when leaving

}  // namespace

// With replay_ set, RunReplay takes over and the step loop below is not entered. Otherwise Step is
// called until it returns false, which it does both at the end of the list and on an error, so the
// result is read from error_ and not from the loop.
bool Host::Run() {
  if (replay_) return RunReplay();
  while (Step()) {
  }
  if (!error_ && frame_ == 0)
    Note("the scenario ran no frame (it has no \"wait\" or other step that takes time): the plug-in was loaded "
         "but never ran; nothing happened");
  return !error_;
}

// Runs one step and returns true while there is no error. The last step therefore still returns
// true, and the call after it finds the list used up and returns false.
bool Host::Step() {
  if (error_ || nextStep_ >= scenario_.steps.size()) return false;
  // The index moves on before the step runs, so the message below counts from 1: a failure in
  // steps[0] is reported as "step 1".
  const nlohmann::json& step = scenario_.steps[nextStep_++];
  try {
    RunStep(step);
  } catch (const std::exception& e) {
    RecordError(scenario_.source + ": step " + std::to_string(nextStep_) + ": " + e.what());
  }
  // A step can fail without throwing, when error_ is set during the frames it runs, so the result
  // comes from error_ and not from the catch.
  return !error_;
}

// Runs a step that is not in the scenario's list, leaving nextStep_ alone. It is checked against
// the vehicles in the world now, which include spawned ones and leave out removed ones.
// ValidateStep stands outside the try, so anything it throws reaches the caller instead of
// RecordError.
bool Host::Apply(const nlohmann::json& step) {
  std::set<std::string> names;
  for (const Vehicle& v : game_->world().vehicles) names.insert(v.name);
  ValidateStep(step, names, scenario_.source + ": applied step");
  if (error_) return false;
  try {
    RunStep(step);
  } catch (const std::exception& e) {
    RecordError(scenario_.source + ": applied step: " + e.what());
  }
  return !error_;
}

// Puts a vehicle into the world and sets what the timeline remembers of it to its starting state.
// reportedTank_ is left without an entry, so NoteWorldChanges still tells when its tank is set up.
Vehicle& Host::SpawnVehicle(const VehicleSpec& wanted) {
  Vehicle v;
  v.name = wanted.name;
  v.vehicleClass = wanted.vehicleClass;
  v.pos = {wanted.pos[0], wanted.pos[1], wanted.pos[2]};
  v.heading = wanted.heading;
  v.engineOn = wanted.engine;
  // A kind other than these two keeps the default of Vehicle.
  if (wanted.kind == "police") v.kind = VehicleKind::Police;
  if (wanted.kind == "trailer") v.kind = VehicleKind::Trailer;
  World& w = game_->world();
  Vehicle& made = w.Spawn(v, wanted.fuelLevel, wanted.tankFlag, wanted.engineA, wanted.engineB);
  // This has to follow Spawn, because the object is found by the new vehicle's handle, and the
  // words given here then overwrite what Spawn put at those offsets. memcpy also allows offsets
  // that are not aligned for the type.
  for (const auto& [offset, bits] : wanted.memory) std::memcpy(w.pool.Object(made.handle) + offset, &bits, sizeof bits);
  if (wanted.tankFraction) game_->WantTankFraction(made.name, *wanted.tankFraction);
  // Without these starting values the map entries would begin as false and 0, and the next
  // NoteWorldChanges would report a vehicle spawned with its engine running as a change.
  reportedEngine_[made.name] = w.EngineRunning(made);
  reportedUndriveable_[made.name] = false;
  reportedSpeed_[made.name] = w.Speed(made);
  return made;
}

// Forgets the remembered values along with the vehicle. A later vehicle of the same name would
// otherwise be compared with the old one, and a tank set up with the same state would go untold.
void Host::RemoveVehicle(const std::string& name) {
  game_->world().Remove(name);
  reportedEngine_.erase(name);
  reportedUndriveable_.erase(name);
  reportedSpeed_.erase(name);
  reportedTank_.erase(name);
  game_->ForgetTankFraction(name);
}

namespace {

// One row per verb, in the order of StepVerbId: the scenario's table checks the step,
// this one runs it.
struct StepRow {
  StepVerbId id;
  // value is what stands under the verb's own key, and step is the whole object for the other
  // keys. For {"wait": 500} value is 500; a tap finds its key in value and its "ms" in step.
  void (Host::*run)(const nlohmann::json& step, const nlohmann::json& value);
};

}  // namespace

// Looks the verb up by position: its StepVerbId is the index into the table, so a row's place
// decides what runs.
void Host::RunStep(const nlohmann::json& step) {
  static constexpr StepRow Steps[] = {
      {StepVerbId::Wait, &Host::RunWaitStep},
      {StepVerbId::Enter, &Host::RunEnterStep},
      {StepVerbId::Leave, &Host::RunLeaveStep},
      {StepVerbId::Engine, &Host::RunEngineStep},
      {StepVerbId::Speed, &Host::RunSpeedStep},
      {StepVerbId::Move, &Host::RunMoveStep},
      {StepVerbId::Key, &Host::RunKeyStep},
      {StepVerbId::Tap, &Host::RunTapStep},
      {StepVerbId::Control, &Host::RunControlStep},
      {StepVerbId::Press, &Host::RunPressStep},
      {StepVerbId::GameFuel, &Host::RunGameFuelStep},
      {StepVerbId::EngineLoad, &Host::RunEngineLoadStep},
      {StepVerbId::Weapon, &Host::RunWeaponStep},
      {StepVerbId::AnimLoads, &Host::RunAnimLoadsStep},
      {StepVerbId::StatReadable, &Host::RunStatReadableStep},
      {StepVerbId::PlayerControl, &Host::RunPlayerControlStep},
      {StepVerbId::Model, &Host::RunModelStep},
      {StepVerbId::Aspect, &Host::RunAspectStep},
      {StepVerbId::Snapshot, &Host::RunSnapshotStep},
      {StepVerbId::Screenshot, &Host::RunPictureStep},
      {StepVerbId::Map, &Host::RunPictureStep},
      {StepVerbId::Chart, &Host::RunPictureStep},
      {StepVerbId::Spawn, &Host::RunSpawnStep},
      {StepVerbId::Remove, &Host::RunRemoveStep},
  };
  // A verb added to the enum without a row here stops the build, where the lookup would otherwise
  // read past the table.
  static_assert(std::size(Steps) == static_cast<size_t>(StepVerbId::Count));
  // Two swapped rows would pass the count check but run each other's steps, so each row's id is
  // compared with its index.
  static_assert([] {
    for (size_t i = 0; i < std::size(Steps); ++i)
      if (Steps[i].id != static_cast<StepVerbId>(i)) return false;
    return true;
  }());
  (this->*Steps[static_cast<size_t>(StepVerbIdOf(step))].run)(step, step.at(StepVerb(step)));
}

// The value goes to RunFor as milliseconds, the same way enter, leave, tap and press spend their
// "ms".
void Host::RunWaitStep(const nlohmann::json&, const nlohmann::json& value) {
  RunFor(value.get<uint32_t>());
}

// Seats the player, at once or after "ms" of getting in. Entering the vehicle the player already
// sits in is noted and changes nothing; sitting in another one is an error.
void Host::RunEnterStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  Vehicle& v = w.VehicleNamed(value.get<std::string>());
  if (w.PlayerVehicle() == &v) {
    Note("> enter " + v.name + ": the player already sits in it; nothing happens");
    return;
  }
  // Else the vehicle left behind would drive on without its driver.
  if (const Vehicle* seat = w.PlayerVehicle(); seat && seat != &v)
    throw std::runtime_error("the player sits in " + seat->name + "; leave it first");
  const uint32_t ms = step.contains("ms") ? step["ms"].get<uint32_t>() : 0;
  if (ms > 0) {
    Note("> enter " + v.name + " (getting in for " + std::to_string(ms) + " ms)");
    // The name stands in entering while the frames run. player.vehicle is set after them, so for
    // that time the player is getting in but not yet seated.
    w.player.entering = v.name;
    RunFor(ms);
    w.player.entering.clear();
    if (error_ || !w.FindVehicle(v.name)) return;
  } else {
    Note("> enter " + v.name);
  }
  Vehicle& seat = w.VehicleNamed(v.name);
  w.player.vehicle = seat.name;
  // Seat -1 is the driver's and the default; any other seat gets its own timeline line.
  w.player.seat = step.contains("seat") ? step["seat"].get<int32_t>() : -1;
  if (w.player.seat != -1) Note("> " + seat.name + ": the player rides in seat " + std::to_string(w.player.seat));
  // The engine is switched on once the player is seated, so this step leaves it as it was during
  // the getting in.
  seat.engineOn = true;
}

// Takes the player out of the vehicle. With "ms" the engine and the target speed go off first and
// the player stays seated while the frames run; after that the player is set down beside the
// vehicle.
void Host::RunLeaveStep(const nlohmann::json& step, const nlohmann::json&) {
  World& w = game_->world();
  if (!w.PlayerVehicle()) Note("> leave: the player is on foot; nothing happens");
  if (Vehicle* v = w.PlayerVehicle()) {
    const uint32_t ms = step.contains("ms") ? step["ms"].get<uint32_t>() : 0;
    if (ms > 0) {
      Note("> leave " + v->name + " (getting out for " + std::to_string(ms) + " ms)");
      v->engineOn = false;
      v->targetSpeed = 0.0f;
      // The name is copied because the vehicle may be gone after RunFor; it is then looked up
      // again instead of using the old pointer.
      const std::string name = v->name;
      RunFor(ms);
      v = w.FindVehicle(name);
      if (error_ || !v) return;
    } else {
      Note("> leave " + v->name);
    }
    // A quarter turn from the vehicle's heading points to the driver's side. At heading 0, Forward
    // gets 90, and the player lands 2 m along that direction at the vehicle's own height, facing
    // the same way as it.
    const Vec3 f = Forward(v->heading + 90.0f);
    w.player.pos = {v->pos.x + f.x * LeaveOffset, v->pos.y + f.y * LeaveOffset, v->pos.z};
    w.player.heading = v->heading;
    // Without "ms" this is the first place these are set. With it they are set again, as the
    // frames in between may have changed them.
    v->engineOn = false;
    v->targetSpeed = 0.0f;
    w.player.vehicle.clear();
    // On foot the seat is -1 too, so it says something only while player.vehicle is not empty.
    w.player.seat = -1;
  }
}

void Host::RunEngineStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  Vehicle& v = w.VehicleNamed(value.get<std::string>());
  // This compares the switch, not whether the engine really runs; NoteWorldChanges reports that
  // from EngineRunning.
  const bool wasOn = v.engineOn;
  v.engineOn = step.at("on").get<bool>();
  Note("> engine " + v.name + (v.engineOn ? " on" : " off") + (wasOn == v.engineOn ? " (it already was)" : ""));
}

void Host::RunSpeedStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  Vehicle& v = w.VehicleNamed(value.get<std::string>());
  // This is the speed asked for. The timeline's "moves at" lines come from World::Speed, which can
  // stay at 0 while the engine does not run.
  v.targetSpeed = step.at("value").get<float>();
  if (w.PlayerVehicle() != &v && !w.EngineRunning(v))
    Note("> speed " + v.name + " " + Fixed(v.targetSpeed, 1) + " m/s: nobody drives it and its engine does not run; " +
         "nothing happens until it runs");
  else
    Note("> the driver of " + v.name + " holds " + Fixed(v.targetSpeed, 1) + " m/s");
}

// Moves the player or a vehicle through the same two pointers. The word "player" is tested first,
// so it is not looked up as a vehicle name.
void Host::RunMoveStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  const std::string who = value.get<std::string>();
  Vec3* pos = nullptr;
  float* heading = nullptr;
  if (who == "player") {
    // A position given to a seated player would not last: RunLeaveStep sets player.pos from the
    // vehicle.
    if (w.PlayerVehicle()) throw std::runtime_error("the player sits in " + w.player.vehicle + "; move the vehicle");
    pos = &w.player.pos;
    heading = &w.player.heading;
  } else {
    Vehicle& v = w.VehicleNamed(who);
    pos = &v.pos;
    heading = &v.heading;
  }
  if (step.contains("pos")) {
    const auto& p = step["pos"];
    *pos = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
  }
  // "by" is added after "pos", so a step may hold both: pos [10, 0, 0] with by [1, 2, 0] ends at
  // [11, 2, 0].
  if (step.contains("by")) {
    const auto& d = step["by"];
    *pos = {pos->x + d[0].get<float>(), pos->y + d[1].get<float>(), pos->z + d[2].get<float>()};
  }
  if (step.contains("heading")) *heading = step["heading"].get<float>();
  Note("> move " + who + " to " + Pos(*pos) + " heading " + Fixed(*heading, 0));
}

void Host::RunKeyStep(const nlohmann::json& step, const nlohmann::json& value) {
  const uint32_t code = StepKeyCode(value);
  const bool down = step.at("down").get<bool>();
  // The line is written before the message is sent, so anything the key sets off comes after it in
  // the timeline.
  Note("> key " + KeyName(code) + (down ? " down" + KeyEffect(code) : " up"));
  KeyMessage(code, down, "key");
}

void Host::RunTapStep(const nlohmann::json& step, const nlohmann::json& value) {
  const uint32_t code = StepKeyCode(value);
  const uint32_t ms = step.contains("ms") ? step["ms"].get<uint32_t>() : 100;
  Note("> tap " + KeyName(code) + " for " + std::to_string(ms) + " ms" + KeyEffect(code));
  KeyMessage(code, true, "tap");
  RunFor(ms);
  // After a failed run the key's up message is not sent.
  if (!error_) KeyMessage(code, false, "tap");
}

void Host::RunControlStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  const int32_t control = StepControl(value);
  const bool down = step.at("down").get<bool>();
  Note("> control " + ControlLabel(control) + (down ? " held" : " released"));
  if (down) {
    w.controlsHeld.insert(control);
    // Keeps the state of the menu's input from when the control went down, for the checks at
    // release. try_emplace leaves an existing entry alone, so a second "down" without a release
    // still counts from the first.
    if (IsMenuControl(control)) heldControls_.try_emplace(control, MenuInputDown());
  } else {
    w.controlsHeld.erase(control);
    if (auto held = heldControls_.find(control); held != heldControls_.end()) {
      NoteUnread("control " + ControlLabel(control), held->second);
      if (control == 174 || control == 175) NoteNoValue("control " + ControlLabel(control), held->second);
      heldControls_.erase(held);
    }
  }
}

void Host::RunPressStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  const int32_t control = StepControl(value);
  const uint32_t ms = step.contains("ms") ? step["ms"].get<uint32_t>() : 100;
  Note("> press control " + ControlLabel(control) + " for " + std::to_string(ms) + " ms");
  // Taken before the control goes down, so that the checks afterwards compare with the state
  // before the press.
  const HeldInput held = MenuInputDown();
  w.controlsHeld.insert(control);
  RunFor(ms);
  w.controlsHeld.erase(control);
  // A control that a control step is already holding has an entry in heldControls_, and its
  // release makes these checks; making them here as well would tell the same hold twice.
  if (IsMenuControl(control) && !heldControls_.count(control)) {
    NoteUnread("press " + ControlLabel(control), held);
    if (control == 174 || control == 175) NoteNoValue("press " + ControlLabel(control), held);
  }
}

void Host::RunGameFuelStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  Vehicle& v = w.VehicleNamed(value.get<std::string>());
  const float litres = step.at("value").get<float>();
  // This writes the game's level and leaves the tank in the decorators alone. For the player's
  // vehicle with 30.00 L in its tank and 20 set here, the fuel line adds "the game's level 20.00
  // L" for as long as the two differ.
  w.pool.SetFuelLevel(v.handle, litres);
  Note("> the game sets the fuel level of " + v.name + " to " + Fixed(litres, 2) + " L");
}

void Host::RunEngineLoadStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  Vehicle& v = w.VehicleNamed(value.get<std::string>());
  if (step.contains("a")) w.pool.SetEngineFactorA(v.handle, step["a"].get<float>());
  if (step.contains("b")) w.pool.SetEngineFactorB(v.handle, step["b"].get<float>());
  // Both values are read back from the pool, so the line is complete even when the step sets one
  // of them.
  Note("> engine values of " + v.name + ": A " + Fixed(w.pool.EngineFactorA(v.handle), 2) + ", B " +
       Fixed(w.pool.EngineFactorB(v.handle), 2));
}

// Any value but "jerrycan" puts the weapon away. The can's ammo stays stored under its hash, so
// snapshots still show it, but taking the can out again without "ammo" sets it to 4500.
void Host::RunWeaponStep(const nlohmann::json& step, const nlohmann::json& value) {
  World& w = game_->world();
  const std::string weapon = value.get<std::string>();
  if (weapon == "jerrycan") {
    w.player.weapon = JerryCanHash;
    w.player.ammo[JerryCanHash] = step.contains("ammo") ? step["ammo"].get<int32_t>() : 4500;
    Note("> jerry can in hand (" + std::to_string(w.player.ammo[JerryCanHash]) + ")");
  } else {
    w.player.weapon = UnarmedHash;
    if (step.contains("ammo")) w.player.ammo[JerryCanHash] = step["ammo"].get<int32_t>();
    Note("> weapon put away");
  }
}

// Writes no timeline line, and neither does the step for statReadable.
void Host::RunAnimLoadsStep(const nlohmann::json&, const nlohmann::json& value) {
  World& w = game_->world();
  w.animLoads = value.get<bool>();
}

void Host::RunStatReadableStep(const nlohmann::json&, const nlohmann::json& value) {
  World& w = game_->world();
  w.statReadable = value.get<bool>();
}

void Host::RunPlayerControlStep(const nlohmann::json&, const nlohmann::json& value) {
  World& w = game_->world();
  w.player.control = value.get<bool>();
  // Marks the change as told; otherwise NoteWorldChanges would report it a second time at the next
  // frame.
  reportedControl_ = w.player.control;
  Note(std::string("> player control ") + (w.player.control ? "on" : "off"));
}

void Host::RunModelStep(const nlohmann::json&, const nlohmann::json& value) {
  World& w = game_->world();
  // Base 16 accepts the text with or without "0x". Text that is no hex number makes stoul throw,
  // which Step or Apply records as the step's error.
  w.player.model = static_cast<uint32_t>(std::stoul(value.get<std::string>(), nullptr, 16));
  Note("> player model " + value.get<std::string>());
}

void Host::RunAspectStep(const nlohmann::json&, const nlohmann::json& value) {
  World& w = game_->world();
  w.aspect = value.get<float>();
  // Four decimals keep close ratios apart: 16:9 shows as 1.7778.
  Note("> screen aspect " + Fixed(w.aspect, 4));
}

void Host::RunSnapshotStep(const nlohmann::json&, const nlohmann::json& value) {
  Note("> snapshot \"" + value.get<std::string>() + "\"");
  std::string line = SnapshotLine(value.get<std::string>());
  // The kept snapshot is parsed from the very line that goes to the trace, so the two agree. It
  // must happen before the line is moved away below.
  snapshots_.push_back(nlohmann::json::parse(line));
  WriteTraceLine(std::move(line));
}

// Serves screenshot, map and chart alike; the verb passed on tells TakePicture which one is
// wanted.
void Host::RunPictureStep(const nlohmann::json& step, const nlohmann::json&) {
  TakePicture(StepVerb(step), step);
}

void Host::RunSpawnStep(const nlohmann::json&, const nlohmann::json& value) {
  // The value is wrapped as a scenario with a single vehicle, so a spawned vehicle goes through
  // the same parser as those listed at the start, and front() is that one.
  VehicleSpec wanted = ParseScenario(nlohmann::json{{"vehicles", nlohmann::json::array({value})}}, scenario_.source)
                         .vehicles.front();
  Vehicle& v = SpawnVehicle(wanted);
  Note("> spawn " + v.name + " (handle " + std::to_string(v.handle) + ")");
}

void Host::RunRemoveStep(const nlohmann::json&, const nlohmann::json& value) {
  Note("> remove " + value.get<std::string>());
  // Goes through RemoveVehicle and not straight to the world, so that the remembered values and
  // the wanted tank fraction go too.
  RemoveVehicle(value.get<std::string>());
}

}  // namespace sim
