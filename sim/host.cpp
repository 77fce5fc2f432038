// The host's run: loading the plug-in, the frame loop, the script context, the
// keyboard, scenario steps, snapshots and the timeline.
#include "host.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "sim_math.h"

namespace sim {

Host* ActiveHost = nullptr;

nlohmann::ordered_json FloatJson(float f);  // natives.cpp

namespace {

constexpr size_t ScriptStackBytes = 1u << 20;
constexpr uint32_t FirstRepeatMs = 500;
constexpr uint32_t RepeatMs = 33;
constexpr float LeaveOffset = 2.0f;  // metres to the driver's side when leaving

char ModuleToken = 0;  // its address is the plug-in's module handle

// Wrap-safe "now has reached then".
bool Reached(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then) >= 0; }

std::filesystem::path FreshTempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "tankora-sim-%08x", static_cast<unsigned>(rd()));
    auto p = base / name;
    if (std::filesystem::create_directory(p)) return p;
  }
  throw std::runtime_error("could not create a temporary plug-in folder in " + base.string());
}

uint8_t ScanCode(uint32_t code) {
  if (code >= 0x70 && code <= 0x79) return static_cast<uint8_t>(0x3B + (code - 0x70));  // F1..F10
  if (code == 0x7A) return 0x57;
  if (code == 0x7B) return 0x58;
  static constexpr uint8_t numpad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (code >= 0x60 && code <= 0x69) return numpad[code - 0x60];
  return 0;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Pos(const Vec3& p) { return "(" + Fixed(p.x, 1) + ", " + Fixed(p.y, 1) + ", " + Fixed(p.z, 1) + ")"; }

}  // namespace

Host::Host(const Scenario& scenario, SimOptions options) : scenario_(scenario), options_(std::move(options)) {
  if (!options_.plugin.setUp || !options_.plugin.entry) throw std::logic_error("no plug-in to load");
  world_ = std::make_unique<World>(scenario_.gameVersion, scenario_.entityPool);
  World& w = *world_;
  w.screenWidth = scenario_.screenWidth;
  w.screenHeight = scenario_.screenHeight;
  w.aspect = scenario_.aspect;
  w.roadFactor = scenario_.roadFactor;
  w.player.pos = {scenario_.playerPos[0], scenario_.playerPos[1], scenario_.playerPos[2]};
  w.player.heading = scenario_.playerHeading;
  w.player.model = scenario_.playerModel;
  w.player.control = scenario_.playerControl;
  for (int c = 0; c < 3; ++c) w.stats[w.CashHash(c)] = scenario_.cash[c];
  for (const VehicleSpec& wanted : scenario_.vehicles) SpawnVehicle(wanted);
  for (int c = 0; c < 3; ++c) reportedCash_[c] = w.Cash(c);

  now_ = scenario_.startTick;
  lastFuelReport_ = now_;

  // Before the plug-in folder, so a trace file that cannot be written leaves no
  // temporary folder behind.
  if (!options_.traceFile.empty()) {
    traceFile_.open(options_.traceFile, std::ios::binary | std::ios::trunc);
    if (!traceFile_) throw std::runtime_error("could not write the trace file " + options_.traceFile);
  }
  if (scenario_.pluginDir.empty()) {
    pluginDir_ = FreshTempDir();
    ownsPluginDir_ = !options_.keepPluginDir;
  } else {
    pluginDir_ = scenario_.pluginDir;
    std::filesystem::create_directories(pluginDir_);
  }
  if (scenario_.ini) {
    std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
    out << *scenario_.ini;
    if (!out) throw std::runtime_error("could not write " + SettingsPath().string());
  }
  // The plug-in's records are process-wide: a fresh load ends the previous one, whose
  // results stay readable.
  if (ActiveHost) ActiveHost->Unload();
  ActiveHost = this;
}

Host::~Host() {
  if (ActiveHost == this) {
    try {
      Unload();
    } catch (...) {
    }
    ActiveHost = nullptr;
  }
  if (ownsPluginDir_) {
    std::error_code ec;
    std::filesystem::remove_all(pluginDir_, ec);
  }
}

// The first error stops the run; it names the frame and tick count, and closes the
// trace with an error line.
void Host::RecordError(const std::string& message) {
  if (error_) return;
  error_ = message + " (frame " + std::to_string(frame_) + ", tick " + std::to_string(now_) + ")";
  nlohmann::ordered_json line;
  line["error"] = *error_;
  line["t"] = now_;
  line["f"] = frame_;
  WriteTraceLine(line.dump());
}

void Host::WriteTraceLine(std::string line) {
  if (traceFile_.is_open()) traceFile_ << line << '\n';
  if (options_.keepTrace) traceLines_.push_back(std::move(line));
}

void Host::Fail(const std::string& message) {
  RecordError(message);
  if (unwinding_) return;
  if (inScript_ && context_) {
    // The script is never resumed again, except to unwind its stack at unload.
    context_->Yield();
    throw ScriptUnwind{};
  }
  throw HostFault{message};
}

void Host::ScriptEntry(void* self) {
  Host& host = *static_cast<Host*>(self);
  try {
    host.script_();
    host.RecordError("the script function returned (it must run until unloaded)");
  } catch (const ScriptUnwind&) {
  } catch (const std::exception& e) {
    host.RecordError(std::string("the plug-in threw an exception: ") + e.what());
  } catch (...) {
    host.RecordError("the plug-in threw an exception");
  }
}

void Host::Load() {
  if (loaded_) return;
  module_ = &ModuleToken;
  loaded_ = true;
  try {
    options_.plugin.setUp();
    options_.plugin.entry(module_, 1);
  } catch (const HostFault&) {
  }
  if (!script_) RecordError("the plug-in registered no script function at attach");
}

void Host::Unload() {
  if (!loaded_) return;
  if (context_ && context_->Started() && !context_->Finished()) {
    unwinding_ = true;
    inScript_ = true;
    context_->Resume();
    inScript_ = false;
    unwinding_ = false;
  }
  context_.reset();
  try {
    options_.plugin.entry(module_, 0);
  } catch (const HostFault&) {
  }
  loaded_ = false;
  if (script_) RecordError("the plug-in left its script registered at detach");
  if (keyboard_) RecordError("the plug-in left its keyboard handler registered at detach");
  script_ = nullptr;
  keyboard_ = nullptr;
  traceFile_.flush();
}

void Host::ScriptRegister(ModuleHandle module, ScriptFunction fn) {
  if (module != module_) Fail("scriptRegister: not the plug-in's module handle");
  if (!fn) Fail("scriptRegister: null script function");
  if (script_) Fail("scriptRegister: a script is already registered");
  script_ = fn;
}

void Host::ScriptUnregister(ModuleHandle module) {
  if (module != module_) Fail("scriptUnregister: not the plug-in's module handle");
  script_ = nullptr;
}

void Host::KeyboardHandlerRegister(KeyboardCallback callback) {
  if (!callback) Fail("keyboardHandlerRegister: null callback");
  keyboard_ = callback;
}

void Host::KeyboardHandlerUnregister(KeyboardCallback callback) {
  if (callback == keyboard_) keyboard_ = nullptr;
}

void Host::ScriptWait(uint32_t ms) {
  if (unwinding_) throw ScriptUnwind{};
  RequireScriptContext("scriptWait");
  waiting_ = true;
  waitStart_ = now_;
  waitMs_ = ms;
  waitFrame_ = frame_;
  context_->Yield();
  if (unwinding_) throw ScriptUnwind{};
}

uint32_t Host::TickCount() {
  if (inScript_ && !unwinding_) CountCall();
  return now_;
}

std::string Host::ModuleFilePath(ModuleHandle module) {
  if (module != module_) Fail("ModuleFilePath: not the plug-in's module handle");
  return PluginPath().generic_string();
}

std::optional<std::string> Host::SettingsBytes() const {
  std::ifstream in(SettingsPath(), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- frames ----

void Host::BeginFrame() {
  World& w = *world_;
  w.frame = {};
  w.controlsDisabled.clear();
}

void Host::RunFrame() {
  if (!loaded_) RecordError("the plug-in is not loaded (a later load replaced it)");
  if (error_) return;
  DeliverKeyRepeats();
  BeginFrame();
  bool due = false;
  if (script_) {
    if (!waiting_)
      due = true;
    else if (frame_ > waitFrame_)
      due = waitMs_ == 0 || static_cast<uint32_t>(now_ - waitStart_) >= waitMs_;
  }
  if (due && !error_) {
    if (!context_) context_ = std::make_unique<ScriptContext>(&Host::ScriptEntry, this, ScriptStackBytes);
    waiting_ = false;
    inScript_ = true;
    callsThisResume_ = 0;
    context_->Resume();
    inScript_ = false;
    if (context_->Finished()) RecordError("the script context ended");
  }
  EndFrame();
  now_ += scenario_.frameMs;
  ++frame_;
}

void Host::EndFrame() {
  World& w = *world_;
  if (!error_ && textCommand_ != TextCommand::None) {
    RecordError("the frame ended with a text command still open (no closing operation)");
    textCommand_ = TextCommand::None;
  }
  // Vehicles move along their heading while their engine runs.
  const float seconds = static_cast<float>(scenario_.frameMs) / 1000.0f;
  for (Vehicle& v : w.vehicles) {
    const float speed = w.Speed(v);
    if (speed == 0.0f) continue;
    const Vec3 f = Forward(v.heading);
    v.pos.x += f.x * speed * seconds;
    v.pos.y += f.y * speed * seconds;
  }
  for (auto& [dict, frames] : w.animRequests) ++frames;
  for (size_t i = 0; i < w.notifications.size();) {
    if (Reached(now_, w.notifications[i].postedAt + NotificationLifeMs)) {
      Note("notification " + std::to_string(w.notifications[i].handle) + " fades out");
      w.notifications.erase(w.notifications.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (w.subtitle && Reached(now_, w.subtitleUntil)) w.subtitle.reset();
  w.lastFrame = w.frame;
  NoteWorldChanges();
}

void Host::RunFrames(uint32_t frames) {
  for (uint32_t i = 0; i < frames && !error_; ++i) RunFrame();
}

void Host::RunFor(uint32_t ms) {
  uint32_t passed = 0;
  while (passed < ms && !error_) {
    RunFrame();
    passed += scenario_.frameMs;
  }
}

// ---- keyboard ----

void Host::SendKeyMessage(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
                          int32_t wasDownBefore, int32_t isUpNow) {
  if (!keyboard_) return;
  try {
    keyboard_(key, repeats, scanCode, isExtended, isWithAlt, wasDownBefore, isUpNow);
  } catch (const HostFault&) {
  }
}

void Host::KeyMessage(uint32_t code, bool down) {
  HeldKey* held = nullptr;
  for (HeldKey& k : heldKeys_)
    if (k.code == code) held = &k;
  if (down) {
    SendKeyMessage(code, 1, ScanCode(code), 0, 0, held ? 1 : 0, 0);
    if (!held) heldKeys_.push_back({code, now_ + FirstRepeatMs});
  } else {
    SendKeyMessage(code, 1, ScanCode(code), 0, 0, 1, 1);
    std::erase_if(heldKeys_, [code](const HeldKey& k) { return k.code == code; });
  }
}

// Auto-repeat of held keys: the first after 500 ms, then every 33 ms. Repeats that
// fall due together come as one message with their count.
void Host::DeliverKeyRepeats() {
  for (HeldKey& k : heldKeys_) {
    uint16_t count = 0;
    while (Reached(now_, k.nextRepeat)) {
      ++count;
      k.nextRepeat += RepeatMs;
    }
    if (count) SendKeyMessage(k.code, count, ScanCode(k.code), 0, 0, 1, 0);
  }
}

// ---- steps ----

bool Host::Run() {
  while (Step()) {
  }
  return !error_;
}

bool Host::Step() {
  if (error_ || nextStep_ >= scenario_.steps.size()) return false;
  const nlohmann::json& step = scenario_.steps[nextStep_++];
  try {
    RunStep(step);
  } catch (const std::exception& e) {
    RecordError(scenario_.source + ": step " + std::to_string(nextStep_) + ": " + e.what());
  }
  return !error_;
}

bool Host::Apply(const nlohmann::json& step) {
  std::vector<std::string> names;
  for (const Vehicle& v : world_->vehicles) names.push_back(v.name);
  ValidateStep(step, names, scenario_.source + ": applied step");
  if (error_) return false;
  try {
    RunStep(step);
  } catch (const std::exception& e) {
    RecordError(scenario_.source + ": applied step: " + e.what());
  }
  return !error_;
}

Vehicle& Host::SpawnVehicle(const VehicleSpec& wanted) {
  Vehicle v;
  v.name = wanted.name;
  v.vehicleClass = wanted.vehicleClass;
  v.pos = {wanted.pos[0], wanted.pos[1], wanted.pos[2]};
  v.heading = wanted.heading;
  v.engineOn = wanted.engine;
  Vehicle& made = world_->Spawn(v, wanted.fuelLevel, wanted.tankFlag, wanted.engineA, wanted.engineB);
  reportedEngine_[made.name] = world_->EngineRunning(made);
  reportedUndriveable_[made.name] = false;
  return made;
}

void Host::RemoveVehicle(const std::string& name) {
  world_->Remove(name);
  reportedEngine_.erase(name);
  reportedUndriveable_.erase(name);
}

void Host::RunStep(const nlohmann::json& step) {
  World& w = *world_;
  const std::string verb = StepVerb(step);
  const nlohmann::json& value = step.at(verb);
  auto keyCode = [](const nlohmann::json& key) -> uint32_t {
    if (key.is_number_integer()) return key.get<uint32_t>();
    return static_cast<uint32_t>(KeyCodeByName(key.get<std::string>()));
  };
  auto keyText = [&](const nlohmann::json& key) { return KeyName(keyCode(key)); };

  if (verb == "wait") {
    RunFor(value.get<uint32_t>());
  } else if (verb == "enter") {
    Vehicle& v = w.VehicleNamed(value.get<std::string>());
    // Else the vehicle left behind would drive on without its driver.
    if (const Vehicle* seat = w.PlayerVehicle(); seat && seat != &v)
      throw std::runtime_error("the player sits in " + seat->name + "; leave it first");
    Note("> enter " + v.name);
    w.player.vehicle = v.name;
    v.engineOn = true;
  } else if (verb == "leave") {
    if (Vehicle* v = w.PlayerVehicle()) {
      Note("> leave " + v->name);
      const Vec3 f = Forward(v->heading + 90.0f);
      w.player.pos = {v->pos.x + f.x * LeaveOffset, v->pos.y + f.y * LeaveOffset, v->pos.z};
      w.player.heading = v->heading;
      v->engineOn = false;
      v->targetSpeed = 0.0f;
      w.player.vehicle.clear();
    }
  } else if (verb == "engine") {
    Vehicle& v = w.VehicleNamed(value.get<std::string>());
    v.engineOn = step.at("on").get<bool>();
    Note("> engine " + v.name + (v.engineOn ? " on" : " off"));
  } else if (verb == "speed") {
    Vehicle& v = w.VehicleNamed(value.get<std::string>());
    v.targetSpeed = step.at("value").get<float>();
    Note("> " + v.name + " drives at " + Fixed(v.targetSpeed, 1) + " m/s");
  } else if (verb == "move") {
    const std::string who = value.get<std::string>();
    Vec3* pos = nullptr;
    float* heading = nullptr;
    if (who == "player") {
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
    if (step.contains("heading")) *heading = step["heading"].get<float>();
    Note("> move " + who + " to " + Pos(*pos) + " heading " + Fixed(*heading, 0));
  } else if (verb == "key") {
    const bool down = step.at("down").get<bool>();
    Note("> key " + keyText(value) + (down ? " down" : " up"));
    KeyMessage(keyCode(value), down);
  } else if (verb == "tap") {
    const uint32_t ms = step.contains("ms") ? step["ms"].get<uint32_t>() : 100;
    Note("> tap " + keyText(value) + " for " + std::to_string(ms) + " ms");
    KeyMessage(keyCode(value), true);
    RunFor(ms);
    if (!error_) KeyMessage(keyCode(value), false);
  } else if (verb == "control") {
    const int32_t control = value.get<int32_t>();
    const bool down = step.at("down").get<bool>();
    Note("> control " + std::to_string(control) + (down ? " held" : " released"));
    if (down)
      w.controlsHeld.insert(control);
    else
      w.controlsHeld.erase(control);
  } else if (verb == "press") {
    const int32_t control = value.get<int32_t>();
    const uint32_t ms = step.contains("ms") ? step["ms"].get<uint32_t>() : 100;
    Note("> press control " + std::to_string(control) + " for " + std::to_string(ms) + " ms");
    w.controlsHeld.insert(control);
    RunFor(ms);
    w.controlsHeld.erase(control);
  } else if (verb == "gameFuel") {
    Vehicle& v = w.VehicleNamed(value.get<std::string>());
    const float litres = step.at("value").get<float>();
    w.pool.SetFuelLevel(v.handle, litres);
    Note("> the game sets the fuel level of " + v.name + " to " + Fixed(litres, 2) + " L");
  } else if (verb == "weapon") {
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
  } else if (verb == "animLoads") {
    w.animLoads = value.get<bool>();
  } else if (verb == "statReadable") {
    w.statReadable = value.get<bool>();
  } else if (verb == "playerControl") {
    w.player.control = value.get<bool>();
    Note(std::string("> player control ") + (w.player.control ? "on" : "off"));
  } else if (verb == "model") {
    w.player.model = static_cast<uint32_t>(std::stoul(value.get<std::string>(), nullptr, 16));
    Note("> player model " + value.get<std::string>());
  } else if (verb == "aspect") {
    w.aspect = value.get<float>();
    Note("> screen aspect " + Fixed(w.aspect, 4));
  } else if (verb == "snapshot") {
    Note("> snapshot \"" + value.get<std::string>() + "\"");
    std::string line = SnapshotLine(value.get<std::string>());
    snapshots_.push_back(nlohmann::json::parse(line));
    WriteTraceLine(std::move(line));
  } else if (verb == "spawn") {
    VehicleSpec wanted = ParseScenario(nlohmann::json{{"vehicles", nlohmann::json::array({value})}}, scenario_.source)
                           .vehicles.front();
    Vehicle& v = SpawnVehicle(wanted);
    Note("> spawn " + v.name + " (handle " + std::to_string(v.handle) + ")");
  } else if (verb == "remove") {
    Note("> remove " + value.get<std::string>());
    RemoveVehicle(value.get<std::string>());
  } else {
    throw std::runtime_error("unknown verb \"" + verb + "\"");
  }
}

// ---- snapshot and timeline ----

nlohmann::json Host::Snapshot(const std::string& label) const {
  return nlohmann::json::parse(SnapshotLine(label));
}

std::string Host::SnapshotLine(const std::string& label) const {
  const World& w = *world_;
  using J = nlohmann::ordered_json;
  J s;
  s["snapshot"] = label;
  s["t"] = now_;
  s["f"] = frame_;
  const Vec3 pp = w.PlayerPosition();
  J player;
  player["index"] = w.player.index;
  player["ped"] = w.player.ped;
  player["pos"] = {FloatJson(pp.x), FloatJson(pp.y), FloatJson(pp.z)};
  player["heading"] = FloatJson(w.player.heading);
  char model[16];
  std::snprintf(model, sizeof model, "0x%08X", w.player.model);
  player["model"] = model;
  player["control"] = w.player.control;
  player["vehicle"] = w.player.vehicle.empty() ? J(nullptr) : J(w.player.vehicle);
  player["weapon"] = w.player.weapon == JerryCanHash ? "jerrycan" : (w.player.weapon == UnarmedHash ? "none" : "other");
  auto ammo = w.player.ammo.find(JerryCanHash);
  player["jerryCanAmmo"] = ammo == w.player.ammo.end() ? 0 : ammo->second;
  s["player"] = player;
  J vehicles = J::array();
  for (const Vehicle& v : w.vehicles) {
    J o;
    o["name"] = v.name;
    o["handle"] = v.handle;
    o["class"] = v.vehicleClass;
    o["fuelLevel"] = FloatJson(w.pool.FuelLevel(v.handle));
    o["tankFlag"] = w.pool.TankFlag(v.handle);
    J decorators = J::object();
    for (const auto& [name, value] : v.decorators) {
      if (std::holds_alternative<int32_t>(value))
        decorators[name] = std::get<int32_t>(value);
      else
        decorators[name] = FloatJson(std::get<float>(value));
    }
    o["decorators"] = decorators;
    o["engine"] = w.EngineRunning(v);
    o["undriveable"] = v.undriveable;
    o["speed"] = FloatJson(w.Speed(v));
    o["pos"] = {FloatJson(v.pos.x), FloatJson(v.pos.y), FloatJson(v.pos.z)};
    vehicles.push_back(o);
  }
  s["vehicles"] = vehicles;
  s["cash"] = {w.Cash(0), w.Cash(1), w.Cash(2)};
  J blips = J::array();
  for (const auto& [handle, b] : w.blips) {
    J o;
    o["handle"] = handle;
    o["pos"] = {FloatJson(b.pos.x), FloatJson(b.pos.y), FloatJson(b.pos.z)};
    o["sprite"] = b.sprite;
    o["shortRange"] = b.shortRange;
    o["name"] = b.name;
    o["flashes"] = b.flashes;
    o["route"] = b.route;
    o["routeColour"] = b.routeColour;
    blips.push_back(o);
  }
  s["blips"] = blips;
  J notes = J::array();
  for (const Notification& n : w.notifications) notes.push_back({{"handle", n.handle}, {"text", n.text}});
  s["notifications"] = notes;
  s["helpText"] = w.lastFrame.helpText ? J(*w.lastFrame.helpText) : J(nullptr);
  s["subtitle"] = w.subtitle ? J(*w.subtitle) : J(nullptr);
  auto settings = SettingsBytes();
  s["settings"] = settings ? J(*settings) : J(nullptr);
  return s.dump();
}

void Host::Note(const std::string& text) {
  const uint32_t ms = now_ - scenario_.startTick;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%5u.%03u] ", ms / 1000, ms % 1000);
  std::string line = stamp + text;
  if (options_.timelineOut) *options_.timelineOut << line << '\n';
  timeline_.push_back(std::move(line));
}

std::string Host::Timeline() const {
  std::string out;
  for (const std::string& line : timeline_) out += line + '\n';
  return out;
}

void Host::NoteWorldChanges() {
  World& w = *world_;
  // Blips.
  for (const auto& [handle, b] : w.blips) {
    auto old = reportedBlips_.find(handle);
    if (old == reportedBlips_.end()) {
      Note("blip " + std::to_string(handle) + " added at " + Pos(b.pos) + " \"" + b.name + "\"" +
           (b.flashes ? ", flashing" : "") + (b.route ? ", GPS route" : ""));
      continue;
    }
    if (old->second.flashes != b.flashes)
      Note("blip " + std::to_string(handle) + (b.flashes ? " flashing" : " stops flashing"));
    if (old->second.route != b.route)
      Note("blip " + std::to_string(handle) + (b.route ? " GPS route on" : " GPS route off"));
  }
  for (const auto& [handle, b] : reportedBlips_)
    if (!w.blips.count(handle)) Note("blip " + std::to_string(handle) + " removed from " + Pos(b.pos));
  reportedBlips_ = w.blips;

  // Help text and subtitle.
  if (w.lastFrame.helpText != reportedHelp_) {
    if (w.lastFrame.helpText)
      Note(std::string(w.lastFrame.helpBeep ? "help text (beep): \"" : "help text: \"") + *w.lastFrame.helpText + "\"");
    else
      Note("help text gone");
    reportedHelp_ = w.lastFrame.helpText;
  }
  if (w.subtitle != reportedSubtitle_) {
    if (w.subtitle) Note("subtitle: \"" + *w.subtitle + "\"");
    reportedSubtitle_ = w.subtitle;
  }

  // The menu: its title row is the text drawn in font 1.
  std::optional<std::string> title;
  for (const DrawnText& t : w.lastFrame.texts)
    if (t.state.font == 1) title = t.text;
  if (title != reportedMenuTitle_) {
    if (title)
      Note("menu: " + *title);
    else
      Note("menu closed");
    reportedMenuTitle_ = title;
  }

  // Cash.
  for (int c = 0; c < 3; ++c) {
    const int32_t cash = w.Cash(c);
    if (cash != reportedCash_[c]) {
      Note("cash of character " + std::to_string(c) + ": " + std::to_string(reportedCash_[c]) + " -> " +
           std::to_string(cash) + " (" + (cash > reportedCash_[c] ? "+" : "") +
           std::to_string(static_cast<int64_t>(cash) - reportedCash_[c]) + ")");
      reportedCash_[c] = cash;
    }
  }

  // Engines and drivability.
  for (const Vehicle& v : w.vehicles) {
    const bool running = w.EngineRunning(v);
    if (reportedEngine_[v.name] != running) {
      Note(v.name + ": engine " + (running ? "running" : "stopped"));
      reportedEngine_[v.name] = running;
    }
    if (reportedUndriveable_[v.name] != v.undriveable) {
      Note(v.name + (v.undriveable ? " is undriveable" : " is driveable again"));
      reportedUndriveable_[v.name] = v.undriveable;
    }
  }

  // The fuel of the player's vehicle, once a second while it changes.
  if (Reached(now_, lastFuelReport_ + 1000)) {
    lastFuelReport_ = now_;
    const Vehicle* v = w.PlayerVehicle();
    const std::string current = v ? v->name + ":" + std::to_string(w.pool.FuelLevel(v->handle)) : std::string();
    if (v && current != reportedFuel_) {
      std::string line = "fuel " + v->name + ": " + Fixed(w.pool.FuelLevel(v->handle), 2) + " L";
      auto it = v->decorators.find("CC_fInfluenceDirectThreat");
      if (it != v->decorators.end() && std::holds_alternative<float>(it->second))
        line += " (" + Fixed(std::get<float>(it->second) * 100.0, 1) + " %)";
      Note(line);
    }
    reportedFuel_ = current;
  }
}

}  // namespace sim
