// The host's run: loading the plug-in, the host operations it calls, the script
// context and the frame loop. The keyboard, the game calls, the scenario steps and the
// timeline and snapshot writer have files of their own (host_keyboard.cpp,
// host_calls.cpp, host_steps.cpp, host_report.cpp).
#include "run/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <stdexcept>

#include "model/game_controls.h"
#include "model/sim_math.h"
#include "model/text_format.h"

namespace sim {

Host* ActiveHost = nullptr;

namespace {

constexpr size_t ScriptStackBytes = 1u << 20;

constexpr auto WriteBits =
    std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write;

char ModuleToken = 0;  // its address is the plug-in's module handle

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

}  // namespace

Host::Host(const Scenario& scenario, SimOptions options) : scenario_(scenario), options_(std::move(options)) {
  if (!options_.plugin.setUp || !options_.plugin.entry) throw std::logic_error("no plug-in to load");
  replay_ = options_.replay;
  game_ = std::make_unique<Game>(scenario_.gameVersion, scenario_.gameCode);
  World& w = game_->world();
  w.screenWidth = scenario_.screenWidth;
  w.screenHeight = scenario_.screenHeight;
  w.aspect = scenario_.aspect;
  w.roadFactor = scenario_.roadFactor;
  w.roadNodesRadius = scenario_.roadNodesRadius;
  w.roadGrid = scenario_.roadGrid;
  w.player.pos = {scenario_.playerPos[0], scenario_.playerPos[1], scenario_.playerPos[2]};
  w.player.heading = scenario_.playerHeading;
  w.player.model = scenario_.playerModel;
  w.player.control = scenario_.playerControl;
  w.decoratorsMissing = scenario_.missingDecorators;
  for (int c = 0; c < 3; ++c) w.stats[w.CashHash(c)] = scenario_.cash[c];
  for (const VehicleSpec& wanted : scenario_.vehicles) SpawnVehicle(wanted);
  for (int c = 0; c < 3; ++c) reportedCash_[c] = cashRuns_[c].lastSeen = w.Cash(c);
  reportedControl_ = w.player.control;

  now_ = scenario_.startTick;
  lastFuelReport_ = now_;
  progress_.start = progress_.lastShown = std::chrono::steady_clock::now();
  for (const nlohmann::json& step : scenario_.steps) {
    const std::string verb = StepVerb(step);
    if (verb == "wait") progress_.plannedMs += step[verb].get<uint32_t>();
    if (verb == "tap" || verb == "press") progress_.plannedMs += step.contains("ms") ? step["ms"].get<uint32_t>() : 100;
    if ((verb == "enter" || verb == "leave") && step.contains("ms")) progress_.plannedMs += step["ms"].get<uint32_t>();
  }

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
    // A read-only file left by an earlier run in a named folder is replaced too.
    std::error_code ignored;
    std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
    std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
    out << *scenario_.ini;
    out.close();
    if (!out) throw std::runtime_error("could not write " + SettingsPath().string());
    if (scenario_.iniReadOnly) std::filesystem::permissions(SettingsPath(), WriteBits, std::filesystem::perm_options::remove);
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
    // Windows deletes no read-only file.
    std::error_code ec;
    std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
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
  WriteTraceLine(JsonLine(line));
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
  if (replay_) ReplayWait(ms);
  context_->Yield();
  if (unwinding_) throw ScriptUnwind{};
  if (replay_) ReplayLeave();
}

uint32_t Host::TickCount() {
  if (inScript_ && !unwinding_) CountCall();
  if (replay_ && !unwinding_) {
    if (inScript_) return ReplayTick();
    // From the keyboard callback, between frames: no exception may cross the plug-in
    // (a Windows DLL); a divergence or the record's end is kept and the frame loop stops.
    try {
      return ReplayTick();
    } catch (const HostFault&) {
      return now_;
    }
  }
  return now_;
}

std::string Host::ModuleFilePath(ModuleHandle module) {
  if (module != module_) Fail("ModuleFilePath: not the plug-in's module handle");
  // UTF-8, as the plug-in holds paths on either system.
  const std::u8string utf8 = PluginPath().generic_u8string();
  return std::string(utf8.begin(), utf8.end());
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
  World& w = game_->world();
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
    const bool isFirst = !context_->Started();
    const auto began = std::chrono::steady_clock::now();
    context_->Resume();
    if (isFirst)
      firstFrameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    inScript_ = false;
    if (context_->Finished()) RecordError("the script context ended");
  }
  EndFrame();
  // After the frame's own lines: what the plug-in logged in it.
  if (due) NotePluginLog();
  now_ += scenario_.frameMs;
  ++frame_;
  progress_.doneMs += scenario_.frameMs;
  if (options_.progressOut && frame_ % 64 == 0) ShowProgress();
}

namespace {

std::string Clock(uint64_t ms) {
  char text[32];
  const uint64_t s = ms / 1000;
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  return text;
}

}  // namespace

// After three seconds of a run, once a second: the simulated time done of what the
// steps take, and the trace's size so far.
void Host::ShowProgress() {
  using namespace std::chrono;
  const steady_clock::time_point now = steady_clock::now();
  if (now - progress_.start < seconds(3) || now - progress_.lastShown < seconds(1)) return;
  progress_.lastShown = now;
  progress_.isShown = true;
  const uint64_t planned = std::max(progress_.plannedMs, progress_.doneMs);
  std::string line = "\rtankora-sim: simulated " + Clock(progress_.doneMs) + " of " + Clock(planned) + " (" +
                     std::to_string(planned ? progress_.doneMs * 100 / planned : 100) + " %)";
  if (traceFile_.is_open()) {
    const std::streamoff bytes = traceFile_.tellp();
    if (bytes >= 0) line += ", trace " + Fixed(static_cast<double>(bytes) / 1e6, 1) + " MB";
  }
  *options_.progressOut << line << "   " << std::flush;
}

void Host::EndFrame() {
  World& w = game_->world();
  if (game_->CloseOpenTextCommand() && !error_)
    RecordError("the frame ended with a text command still open (no closing operation)");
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
      Note("notification " + std::to_string(w.notifications[i].handle) + " \"" + w.notifications[i].text +
           "\" fades out");
      reportedNotes_.erase(w.notifications[i].handle);
      w.notifications.erase(w.notifications.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (w.subtitle && Reached(now_, w.subtitleUntil)) w.subtitle.reset();
  // A help text not posted in this frame stays while its time lasts.
  if (w.help && w.help->postedAt != now_) {
    if (!w.help->forever && now_ - w.help->postedAt >= w.help->showMs)
      w.help.reset();
    else
      w.frame.helpText = w.help->text;
  }
  // The menu asks for its controls each time it reads its inputs.
  if (std::any_of(w.frame.polledControls.begin(), w.frame.polledControls.end(), IsMenuControl)) ++menuReads_;
  // The game acts on its own controls of the held keys that the script did not disable.
  std::set<int32_t> acting;
  for (const uint32_t key : w.keysHeld)
    for (const int32_t control : ActedControlsOfKey(key, w.PlayerVehicle() != nullptr))
      if (!w.controlsDisabled.count(control)) acting.insert(control);
  for (const int32_t control : acting)
    if (!w.gameActing.count(control)) Note("the game acts on " + ControlLabel(control));
  w.gameActing = std::move(acting);
  w.lastFrame = w.frame;
  game_->EndFrame();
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

}  // namespace sim
