// The session record: what the plug-in writes, replaying it against the same and a
// changed plug-in, the scenario made from it, and the files a replay refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/entry.h"
#include "core/keyboard.h"
#include "core/loop.h"
#include "platform/host.h"
#include "run/replay_scenario.h"
#include "run/sim.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// RunAndKeepRecord reads the bytes of this file alone. A second record in the same folder ends in
// 002, as EveryRecordGetsAFreshName checks.
const std::string RecordName = "TankoraRecord-001.tkr";

struct RecordedRun {
  std::string timeline;
  std::string record;  // the file's bytes, empty when none was written
  std::vector<std::string> files;  // the record files beside the plug-in
};

// Everything a test needs is copied out of the local Sim before it goes. A failed run is reported
// but still returned, so callers that need a record must check that it is there.
RecordedRun RunAndKeepRecord(const sim::Scenario& scenario) {
  sim::Sim s(scenario);
  s.Run();
  // The message after << is evaluated only when the check fails, so the empty optional of a good
  // run is never dereferenced. The other checks that stream an error this way rely on the same
  // thing.
  EXPECT_FALSE(s.Error()) << *s.Error();
  RecordedRun run;
  run.timeline = s.Timeline();
  for (const auto& entry : fs::directory_iterator(s.PluginDir()))
    if (entry.path().filename().string().starts_with("TankoraRecord-")) run.files.push_back(entry.path().filename());
  // A directory iterator gives its entries in no set order. The tests compare this list with a
  // fixed one, so it has to be sorted.
  std::sort(run.files.begin(), run.files.end());
  if (fs::exists(s.PluginDir() / RecordName)) run.record = test_files::ReadBytes(s.PluginDir() / RecordName);
  return run;
}

// The path is joined by the compiler, so TANKORA_SCENARIO_DIR has to be a string literal.
sim::Scenario SessionScenario() { return sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/session_record.json"); }

struct Replayed {
  std::optional<std::string> error;
  bool ended = false;
  std::string timeline;
};

// The options hold a pointer to the record, not a copy, so the record must outlive the Sim. A
// temporary passed by a caller does, since it lives until the whole calling expression ends.
Replayed Replay(const sim::SessionRecordFile& record, sim::PluginBinding plugin = sim::TankoraPlugin()) {
  sim::SimOptions options;
  options.replay = &record;
  options.plugin = plugin;
  sim::Sim s(sim::ReplayScenario(record, "record"), options);
  s.Run();
  // The values fill Replayed by position, so they must stay in the order of its fields.
  return {s.Error(), s.ReplayEnded(), s.Timeline()};
}

// The lines a player's report turns on: notifications posted and markers placed,
// without their time stamps.
std::vector<std::string> NotesAndMarkers(const std::string& timeline) {
  // The time stamp is matched outside the first group, so m[1] is the line without it: "[ 12.5]
  // blip 3 added at (1, 2, 3)" gives "blip 3 added at (1, 2, 3)". The notification and blip
  // numbers stay in, so two runs must agree on those too.
  static const std::regex wanted(R"(^\[[ 0-9.]+\] ((notification \d+: ".*")|(blip \d+ added at \([^)]*\))))");
  std::vector<std::string> lines;
  std::istringstream in(timeline);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    // The notice that a record was written is left out, so a run that announces its record can
    // equal one that does not.
    if (std::regex_search(line, m, wanted) && line.find("session record written") == std::string::npos)
      lines.push_back(m[1]);
  }
  return lines;
}

// The last cash a timeline tells: the model's "cash of character 0: a -> b" or the
// replay's "stat 0x...: a -> b".
int LastCash(const std::string& timeline) {
  // Group 2 is the value after the arrow: "cash of character 0: 500 -> 488" gives 488. Later
  // matches overwrite earlier ones, and a timeline without a match gives -1, so two timelines that
  // tell no cash compare as equal.
  static const std::regex cash(R"((cash of character 0|stat 0x[0-9A-F]+): -?\d+ -> (-?\d+))");
  int last = -1;
  for (auto it = std::sregex_iterator(timeline.begin(), timeline.end(), cash); it != std::sregex_iterator(); ++it)
    last = std::stoi((*it)[2]);
  return last;
}

TEST(SessionRecord, ReplaysWithoutDivergenceAndTellsTheSameSession) {
  const RecordedRun run = RunAndKeepRecord(SessionScenario());
  ASSERT_FALSE(run.record.empty()) << "no " << RecordName << " beside the plug-in";
  EXPECT_TRUE(std::regex_search(run.timeline,
                                std::regex(R"(notification \d+: "Tankora: session record written beside the plug-in\.")")))
      << run.timeline;
  const sim::SessionRecordFile record = sim::ParseSessionRecord(run.record);
  // Reason 0 is neither the safe mode (1) nor the failed save (2) that
  // WrittenOncePerLoadOnSafeModeAndAFailedSave expects.
  EXPECT_EQ(record.reason, 0);
  EXPECT_FALSE(record.isFull);
  EXPECT_NE(record.settingsAtLoad.find("recordSession=1"), std::string::npos);
  // At 16 ms a frame, 1400 frames are 22.4 s, which is about where the player closes the menu. A
  // record that stopped much earlier would fail here.
  EXPECT_GT(record.Frames(), 1400u);

  const Replayed replay = Replay(record);
  EXPECT_FALSE(replay.error) << *replay.error;
  EXPECT_TRUE(replay.ended);
  const std::vector<std::string> notes = NotesAndMarkers(run.timeline);
  // Without this minimum, two empty lists would pass the comparison below.
  ASSERT_GE(notes.size(), 4u) << run.timeline;  // the marker, low fuel, refuelling, full
  EXPECT_EQ(NotesAndMarkers(replay.timeline), notes) << replay.timeline;
  EXPECT_EQ(LastCash(replay.timeline), LastCash(run.timeline));
  // Closing the menu saves the settings, so this line shows that the replay got past the NUMPAD0
  // tap. The next test expects it to be absent.
  EXPECT_NE(replay.timeline.find("settings saved"), std::string::npos);
}

// The plug-in changed in one place: its keyboard hook drops NUMPAD0, so the menu the
// player closed stays open.
void HookWithoutNumpad0(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
                        int32_t wasDownBefore, int32_t isUpNow) {
  // isUpNow is not looked at, so both the press and the release of the key are dropped. Every
  // other key reaches the plug-in's own handler with its arguments unchanged.
  if (key != 0x60) OnKeyboardMessage(key, repeats, scanCode, isExtended, isWithAlt, wasDownBefore, isUpNow);
}
// Stands in for the plug-in's entry point and registers the same ScriptMain, so the keyboard hook
// is the only thing that differs. Both branches must name the same hook, or the one registered on
// attach would stay registered.
bool EntryWithoutNumpad0(ModuleHandle module, uint32_t reason) {
  if (reason == ReasonProcessAttach) {
    PluginModule = module;
    scriptRegister(module, ScriptMain);
    keyboardHandlerRegister(HookWithoutNumpad0);
  } else {
    scriptUnregister(module);
    keyboardHandlerUnregister(HookWithoutNumpad0);
  }
  return true;
}

TEST(SessionRecord, APlugInChangedInOnePlaceDivergesThere) {
  const sim::SessionRecordFile record = sim::ParseSessionRecord(RunAndKeepRecord(SessionScenario()).record);
  const Replayed replay = Replay(record, {&PluginSetUp, &EntryWithoutNumpad0});
  // This has to be an ASSERT, because the next line dereferences the error.
  ASSERT_TRUE(replay.error) << "the changed plug-in replayed without divergence";
  const std::string& error = *replay.error;
  EXPECT_NE(error.find("divergence at frame "), std::string::npos) << error;
  EXPECT_NE(error.find("the plug-in: "), std::string::npos) << error;
  EXPECT_NE(error.find("the record:  "), std::string::npos) << error;
  // Up to the key all went as recorded; the difference is where the menu would close.
  const size_t keyAt = replay.timeline.find("key NUMPAD0 down");
  // The replay did deliver the key, so the missing save below comes from the hook and not from a
  // replay that stopped too early.
  ASSERT_NE(keyAt, std::string::npos) << replay.timeline;
  EXPECT_EQ(replay.timeline.find("settings saved"), std::string::npos) << replay.timeline;
  std::smatch frame;
  ASSERT_TRUE(std::regex_search(error, frame, std::regex(R"(divergence at frame (\d+))")));
  // 22.5 s at 16 ms a frame is frame 1406, so the bound leaves about 16 frames of slack before the
  // tap.
  EXPECT_GT(std::stoul(frame[1]), 1390u) << error;  // the tap came 22.5 s in, at 16 ms a frame
}

TEST(SessionRecord, TheScenarioFromARecordPlaysTheSameStationsRefuelsAndNotes) {
  const RecordedRun run = RunAndKeepRecord(SessionScenario());
  const sim::SessionRecordFile record = sim::ParseSessionRecord(run.record);
  const nlohmann::ordered_json written = sim::ScenarioFromRecord(record);
  // Here the scenario made from the record is played by the model, without options.replay, so
  // nothing holds it to the recorded frames. Notes and cash must come out the same by themselves.
  sim::Sim model(sim::ParseScenario(written, "from the record"));
  model.Run();
  ASSERT_FALSE(model.Error()) << *model.Error() << "\n" << written.dump(2);
  const Replayed replay = Replay(record);
  const std::vector<std::string> modelNotes = NotesAndMarkers(model.Timeline());
  const std::vector<std::string> recordNotes = NotesAndMarkers(run.timeline);
  EXPECT_EQ(modelNotes, recordNotes) << model.Timeline();
  // The model and the replay word their cash lines differently, and LastCash reads both forms.
  EXPECT_EQ(LastCash(model.Timeline()), LastCash(replay.timeline)) << model.Timeline();
  EXPECT_EQ(written["ini"], record.settingsAtLoad);
}

TEST(SessionRecord, WrittenOncePerLoadOnSafeModeAndAFailedSave) {
  struct Case {
    const char* name;
    std::string scenario;
    uint8_t reason;
  };
  // The menu is opened and closed twice, so with a read-only file the save fails twice in one
  // load. Still only one record may be left. The text is a bare JSON member, and the case below
  // puts the braces around it.
  const std::string menuTwice =
      R"("steps": [{"wait": 500}, {"tap": "F11"}, {"wait": 400}, {"tap": "NUMPAD0"}, {"wait": 600},
                   {"tap": "F11"}, {"wait": 400}, {"tap": "NUMPAD0"}, {"wait": 600}])";
  const Case cases[] = {
      {"safe mode", R"({"ini": "[GENERAL]\r\nrecordSession=1\r\n",
                        "vehicles": [{"name": "car", "class": 2, "engineA": 7.5}],
                        "steps": [{"enter": "car"}, {"wait": 2000}, {"leave": true}, {"wait": 500}]})",
       1},
      {"failed save", R"({"ini": "[GENERAL]\r\nrecordSession=1\r\n", "iniReadOnly": true, )" + menuTwice + "}", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordedRun run = RunAndKeepRecord(sim::ParseScenarioText(c.scenario, c.name));
    // The comparison covers the whole list, so a second record fails it as well as a missing one.
    // It stops the test, since parsing an empty record would throw.
    ASSERT_EQ(run.files, std::vector<std::string>{RecordName});
    const sim::SessionRecordFile record = sim::ParseSessionRecord(run.record);
    EXPECT_EQ(record.reason, c.reason);
    EXPECT_FALSE(Replay(record).error);
  }
}

TEST(SessionRecord, OffByDefaultAndTheChordWritesNothing) {
  sim::Scenario scenario = SessionScenario();
  // The steps stay as they were and only the settings are replaced, by a text without
  // recordSession. Its default must therefore keep the chord from writing.
  scenario.ini = "[STATIONS]\r\ncoords00=(    0|  200|    0)\r\n";
  const RecordedRun run = RunAndKeepRecord(scenario);
  EXPECT_TRUE(run.files.empty());
  EXPECT_EQ(run.timeline.find("session record"), std::string::npos);
}

// Each chord press writes a new file; the last one is never overwritten.
TEST(SessionRecord, EveryRecordGetsAFreshName) {
  sim::Scenario scenario = SessionScenario();
  // These steps follow the scenario's own, which already leave one record, so this chord should
  // make the second. The keys are held for 100 ms, about six frames, and then released.
  const nlohmann::json chord = nlohmann::json::parse(R"([
      {"key": "CONTROL", "down": true}, {"key": "SHIFT", "down": true}, {"key": "R", "down": true}, {"wait": 100},
      {"key": "R", "down": false}, {"key": "SHIFT", "down": false}, {"key": "CONTROL", "down": false},
      {"wait": 500}])");
  for (const auto& step : chord) scenario.steps.push_back(step);
  const RecordedRun run = RunAndKeepRecord(scenario);
  EXPECT_EQ(run.files, (std::vector<std::string>{"TankoraRecord-001.tkr", "TankoraRecord-002.tkr"}));
}

// A minute of driving at 60 frames a second, the fuel bar drawn: well under a megabyte.
TEST(SessionRecord, AMinuteOfDrivingIsSmall) {
  sim::Scenario scenario = sim::ParseScenarioText(R"({
      "ini": "[GENERAL]\r\nrecordSession=1\r\n",
      "vehicles": [{"name": "car", "class": 2, "engineA": 0.7, "engineB": 0.8}],
      "steps": [{"enter": "car"}, {"speed": "car", "value": 25}, {"wait": 60000},
                {"key": "CONTROL", "down": true}, {"key": "SHIFT", "down": true}, {"key": "R", "down": true},
                {"wait": 50}]})",
                                                  "minute");
  const RecordedRun run = RunAndKeepRecord(scenario);
  // An empty record would pass the size limit below, so it is ruled out first.
  ASSERT_FALSE(run.record.empty());
  // A minute at 16 ms a frame is 3750 frames, so 524288 bytes allow just under 140 bytes a frame.
  EXPECT_LT(run.record.size(), 512u * 1024u);
  EXPECT_FALSE(Replay(sim::ParseSessionRecord(run.record)).error);
}

TEST(SessionRecord, ReplayRefusesWhatIsNotAWholeRecordOfThisFormat) {
  const std::string good = RunAndKeepRecord(SessionScenario()).record;
  // The cases below cut and change the record at its middle and near its end, which needs a record
  // of some length.
  ASSERT_GT(good.size(), 1000u);
  std::string newer = good;
  // The byte at index 4 holds the format number, which the expected message repeats as "record
  // format 2".
  newer[4] = 2;
  std::string damaged = good;
  // XOR with a value other than zero always changes the byte, and the length stays the same. The
  // check sum is therefore what must catch it, not the length.
  damaged[good.size() / 2] = static_cast<char>(damaged[good.size() / 2] ^ 0x5A);
  std::string longer = good + "x";
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "not a Tankora session record"},
      {"another file", "[GENERAL]\r\nisActive=1\r\n", "not a Tankora session record"},
      {"newer format", newer, "written by a newer Tankora (record format 2)"},
      {"cut in the middle", good.substr(0, good.size() / 2), "cut short"},
      {"cut in the trailer", good.substr(0, good.size() - 3), "cut short"},
      {"bytes after the end", longer, "cut short"},
      {"a byte changed", damaged, "damaged: its check sum does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      sim::ParseSessionRecord(c.bytes);
      // Reached only when the parser returns without throwing. The failure is noted and the loop
      // goes on, so one accepted file does not hide the cases after it.
      ADD_FAILURE() << "accepted";
    } catch (const sim::RecordError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
