// The host itself: clock, frames, script context, keyboard, the host operations the
// plug-in calls, trace and timeline. It owns the Game (model/game.h), which holds the
// world and answers the game's operations. Sim (sim.h) is its public face.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/game.h"
#include "model/ops_table.h"
#include "model/world.h"
#include "pictures/fuel_chart.h"
#include "run/menu_timeline.h"
#include "run/pour_report.h"
#include "run/replay_report.h"
#include "run/script_context.h"
#include "run/session_record_file.h"
#include "run/sim.h"
#include "scenario/scenario.h"

using ScriptFunction = void (*)();
using KeyboardCallback = void (*)(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended,
                                  int32_t isWithAlt, int32_t wasDownBefore, int32_t isUpNow);

namespace sim {

// Raised by a host call when the run must stop; caught at the host call's boundary.
struct HostFault {
  std::string message;
};

class Host {
 public:
  Host(const Scenario& scenario, SimOptions options);
  ~Host();

  // The host operations the plug-in calls (bound by the platform's export file).
  void ScriptRegister(ModuleHandle module, ScriptFunction fn);
  void ScriptUnregister(ModuleHandle module);
  void ScriptWait(uint32_t ms);
  void KeyboardHandlerRegister(KeyboardCallback callback);
  void KeyboardHandlerUnregister(KeyboardCallback callback);
  void NativeInit(uint64_t hash);
  void NativePush64(uint64_t value);
  uint64_t* NativeCall();
  int32_t GameVersion() const { return scenario_.gameVersion; }
  uint32_t TickCount();
  const uint8_t* ModuleBase() const { return game_->world().pool.ImageBase(); }
  size_t ModuleSize() const { return game_->world().pool.ImageSizeBytes(); }
  // The host's getScriptHandleBaseAddress: whether this host has it, and its answer,
  // the object of a live entity or null.
  bool HasEntityLookup() const { return scenario_.hostEntityLookup; }
  uint8_t* EntityAddress(int32_t handle) { return game_->world().pool.Object(handle); }
  std::string ModuleFilePath(ModuleHandle module);

  // Driving the run.
  void Load();
  void Unload();
  bool Run();
  bool Step();
  size_t StepsLeft() const { return scenario_.steps.size() - nextStep_; }
  bool Apply(const nlohmann::json& step);
  void RunFrames(uint32_t frames);
  void RunFor(uint32_t ms);
  void SendKeyMessage(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
                      int32_t wasDownBefore, int32_t isUpNow);

  const std::optional<std::string>& Error() const { return error_; }
  uint32_t Now() const { return now_; }
  uint32_t Frame() const { return frame_; }
  // Wall-clock milliseconds the plug-in's script took in its first frame (its load).
  std::optional<double> FirstFrameMs() const { return firstFrameMs_; }
  const std::vector<std::string>& TraceLines() const { return traceLines_; }
  const std::vector<nlohmann::json>& Snapshots() const { return snapshots_; }
  nlohmann::json Snapshot(const std::string& label) const;
  std::string SnapshotLine(const std::string& label) const;
  std::string Timeline() const;
  const FuelChart& Chart() const { return chart_; }
  // The chart of the run so far, headed by name and the time (host_pictures.cpp).
  void WriteChart(const std::string& name, const std::filesystem::path& file) const;
  World& world() { return game_->world(); }
  const World& world() const { return game_->world(); }
  Vehicle& SpawnVehicle(const VehicleSpec& wanted);
  void RemoveVehicle(const std::string& name);
  std::filesystem::path PluginDir() const { return pluginDir_; }
  // The plug-in module's file: its folder and the scenario's file name.
  std::filesystem::path PluginPath() const { return pluginDir_ / scenario_.pluginFile; }
  std::filesystem::path SettingsPath() const { return pluginDir_ / "DrelinTankora.ini"; }
  std::optional<std::string> SettingsBytes() const;
  bool ScriptHeldByPour() const { return pourReport_.HoldsScript(); }
  bool ReplayEnded() const { return replayEnded_; }
  // The picture steps run, and the pictures they wrote.
  size_t PictureSteps() const { return pictureSteps_; }
  size_t PicturesDrawn() const { return picturesDrawn_; }
  bool ProgressShown() const { return progress_.isShown; }

 private:
  struct HeldKey {
    uint32_t code = 0;
    uint32_t nextRepeat = 0;  // tick count of the next auto-repeat message
    bool menuOpenAtDown = false;
    uint64_t menuReadsAtDown = 0;
  };
  // A menu input held by a step: whether the open menu read it before its release.
  struct HeldInput {
    bool menuOpenAtDown = false;
    uint64_t menuReadsAtDown = 0;
  };
  static void ScriptEntry(void* self);
  void Fail(const std::string& message);
  void RecordError(const std::string& message);
  void RequireScriptContext(const char* what);
  void CountCall();
  void WriteTraceLine(std::string line);
  void RunFrame();
  void BeginFrame();
  void EndFrame();
  void DeliverKeyRepeats();
  // step: the verb that sends it, for the timeline.
  void KeyMessage(uint32_t code, bool down, const char* step);
  // ": presses INPUT_CONTEXT (51)" for a key bound to controls the plug-in reads.
  std::string KeyEffect(uint32_t code) const;
  // Tells an input the open menu did not read while it was down.
  void NoteUnread(const std::string& what, const HeldInput& held);
  // Tells a value key or control the menu read on a row without a value.
  void NoteNoValue(const std::string& what, const HeldInput& held);
  HeldInput MenuInputDown() const;
  void RunStep(const nlohmann::json& step);
  // The steps, one handler per verb (host_steps.cpp).
  void RunWaitStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunEnterStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunLeaveStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunEngineStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunSpeedStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunMoveStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunKeyStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunTapStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunControlStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunPressStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunGameFuelStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunEngineLoadStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunWeaponStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunAnimLoadsStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunStatReadableStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunPlayerControlStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunModelStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunAspectStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunSnapshotStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunPictureStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunSpawnStep(const nlohmann::json& step, const nlohmann::json& value);
  void RunRemoveStep(const nlohmann::json& step, const nlohmann::json& value);
  void Note(const std::string& text);
  void NoteWorldChanges();
  void NotePluginLog();
  void ApplyStepUnchecked(const nlohmann::json& step);
  void TakePicture(const std::string& kind, const nlohmann::json& step);  // host_pictures.cpp

  // Replaying a session record (host_replay.cpp).
  bool RunReplay();
  void ReplayCall(const OpInfo& info);
  uint32_t ReplayTick();
  void ReplayWait(uint32_t ms);
  void ReplayEnter();
  void ReplayLeave();
  [[noreturn]] void EndReplay();
  void Diverge(const std::string& asked, const std::string& recorded);
  const RecordEvent* NextRecorded() const;
  const RecordEvent& ExpectRecorded(RecordEvent::Kind kind, const std::string& asked);
  void DeliverRecordedKey(const RecordEvent& e);
  size_t RecordedFieldOffset(uint8_t field) const;
  void PutRecordedField(int32_t vehicle, uint8_t field, uint32_t bits);
  std::string RecordedCallText(const RecordEvent& e) const;
  std::string AskedCallText(const OpInfo& info) const;
  std::string RecordedEventText(const RecordEvent& e) const;

  // A game call (host_calls.cpp): what its answer told, and its trace line.
  void TakeCallNews();
  void TraceCall(const OpInfo& info);

  Scenario scenario_;
  SimOptions options_;
  std::unique_ptr<Game> game_;  // the model game: the world and the answers to its calls
  std::filesystem::path pluginDir_;
  bool ownsPluginDir_ = false;
  std::ofstream traceFile_;

  uint32_t now_ = 0;
  uint32_t frame_ = 0;
  size_t nextStep_ = 0;
  std::optional<std::string> error_;

  bool loaded_ = false;
  ModuleHandle module_ = nullptr;
  ScriptFunction script_ = nullptr;
  KeyboardCallback keyboard_ = nullptr;
  std::unique_ptr<ScriptContext> context_;
  bool inScript_ = false;
  bool unwinding_ = false;
  bool waiting_ = false;
  uint32_t waitStart_ = 0;
  uint32_t waitMs_ = 0;
  uint32_t waitFrame_ = 0;
  uint64_t callsThisResume_ = 0;
  std::optional<double> firstFrameMs_;

  std::vector<HeldKey> heldKeys_;
  std::map<int32_t, HeldInput> heldControls_;  // menu controls held by control steps
  uint64_t menuReads_ = 0;  // frames in which the menu read its inputs

  // The call being built: its operation, once nativeInit named it.
  std::optional<Op> pendingOp_;
  bool initSeen_ = false;

  std::vector<std::string> traceLines_;
  std::vector<nlohmann::json> snapshots_;
  std::vector<std::string> timeline_;
  uintmax_t logBytesRead_ = 0;  // of Tankora.log, in whole lines

  // For the timeline: what was last reported.
  std::map<int32_t, Blip> reportedBlips_;
  std::optional<std::string> reportedHelp_;
  std::optional<std::string> reportedSubtitle_;
  MenuTimeline menuTimeline_;
  int32_t reportedCash_[3] = {0, 0, 0};
  // A run of cash changes: reported once a second while it lasts, then as a total.
  struct CashRun {
    bool isOpen = false;
    int32_t start = 0;          // cash before the run
    int32_t lastSeen = 0;       // cash at the frame before
    uint32_t lastChange = 0;    // tick count
    uint32_t lastReport = 0;
  };
  CashRun cashRuns_[3];
  std::map<int32_t, Notification> reportedNotes_;  // by handle
  size_t reportedSounds_ = 0;
  std::map<std::string, bool> reportedEngine_;
  std::map<std::string, bool> reportedUndriveable_;
  std::map<std::string, float> reportedSpeed_;  // m/s the vehicle moves at
  std::map<std::string, std::optional<int32_t>> reportedTank_;  // the tank state decorator
  bool reportedBar_ = false;
  bool reportedControl_ = true;
  uint32_t lastFuelReport_ = 0;
  std::string reportedFuel_;
  PourReport pourReport_;
  const SessionRecordFile* replay_ = nullptr;
  size_t replayAt_ = 0;  // the next event
  bool replayEnded_ = false;
  ReplayReport replayReport_;
  // Progress of a long run on a terminal.
  struct Progress {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown;
    uint64_t plannedMs = 0;  // what the steps take, all told
    uint64_t doneMs = 0;
    bool isShown = false;
  };
  void ShowProgress();
  Progress progress_;
  size_t pictureSteps_ = 0;
  size_t picturesDrawn_ = 0;
  FuelChart chart_;
};

// The host the plug-in's calls go to; one at a time.
extern Host* ActiveHost;
// The host's getScriptHandleBaseAddress as the plug-in calls it (the platform's export
// file): the running host's EntityAddress.
uint8_t* HostEntityAddress(int32_t handle);

}  // namespace sim
