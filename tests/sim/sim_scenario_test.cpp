// Scenario files refused before any run, with the file, the step and the fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run/sim.h"

namespace {

using nlohmann::json;

// Each case hands ParseScenario an already built JSON value under the name "bad.json" and looks
// for fragments of the resulting message, so the wording around them may change without breaking
// the table. Steps are counted from 1 in the messages, but vehicles by their array index from 0.
TEST(SimScenario, BadScenariosAreRefusedWithWhereAndWhy) {
  struct Case {
    json scenario;
    // Every fragment must occur somewhere in the message; their order is not checked.
    std::vector<std::string> expected;
  };
  // json::array states that the outer braces are a list, because nlohmann turns a brace list made
  // only of pairs that start with a text into an object.
  const json car = json::array({{{"name", "car"}}});
  const Case cases[] = {
      {{{"steps", {{{"wait", 10}}, {{"jump", 3}}}}}, {"step 2", "unknown verb \"jump\""}},
      {{{"steps", {{{"wait", 10}, {"ms", 3}}}}}, {"step 1", "unknown field \"ms\" for \"wait\""}},
      {{{"steps", {{{"wait", "soon"}}}}}, {"step 1", "\"wait\" must be", "not a text"}},
      {{{"steps", {{{"wait", 4294967296u}}}}}, {"step 1", "\"wait\" must be a whole number from 0 to 4294967295"}},
      {{{"steps", {{{"tap", "F5"}, {"ms", -1}}}}}, {"step 1", "\"ms\" must be"}},
      {{{"startTick", 4294967297u}}, {"\"startTick\" must be"}},
      {{{"steps", {{{"control", 18446744073709551615u}, {"down", true}}}}}, {"step 1", "\"control\" must be a control name"}},
      // A name Tankora does not act on, or a near miss: the names that act, and the nearest.
      {{{"steps", {{{"press", "INPUT_JUMP"}}}}}, {"step 1", "\"INPUT_JUMP\" is not a control Tankora reads", "INPUT_CONTEXT (51), "}},
      {{{"steps", {{{"press", "INPUT_VEH_HANDBREAK"}}}}}, {"(did you mean \"INPUT_VEH_HANDBRAKE\"?)", "INPUT_FRONTEND_CANCEL (202)"}},
      {{{"steps", {{{"tap", "NUMPD5"}}}}}, {"\"NUMPD5\" is not a key name (did you mean \"NUMPAD5\"?)", "the keys that act: F1 to F12"}},
      {{{"steps", {{{"tap", "BAKCSPACE"}}}}}, {"(did you mean \"BACKSPACE\"?)"}},
      {{{"steps", {{{"tap", "LSHIFT"}}}}}, {"\"LSHIFT\" is read neither by Tankora", "BACK (BACKSPACE)"}},
      {{{"steps", {{{"tap", "W"}}}}}, {"\"W\" is read neither by Tankora", "the keys that act"}},
      {{{"steps", {{{"tap", "numpad1"}}}}}, {"step 1", "\"numpad1\" is read neither by Tankora nor by a game control", "NUMPAD8"}},
      {{{"steps", {{{"key", 9}, {"down", true}}}}}, {"step 1", "key code 9 is read neither", "SPACE, E"}},
      {{{"vehicles", {{{"name", "car"}, {"tankFraction", 1.5}}}}}, {"vehicles[0]", "\"tankFraction\" is the tank's share"}},
      {{{"vehicles", {{{"name", "heli"}, {"class", 15}, {"tankFraction", 0.5}}}}}, {"class 15 (Helicopters), which gets no tank"}},
      {{{"steps", {{{"key", "F11"}}}}}, {"step 1", "\"key\" needs \"down\""}},
      {{{"steps", {{{"key", "NOSUCHKEY"}, {"down", true}}}}}, {"step 1", "\"NOSUCHKEY\" is not a key name; the keys that act"}},
      {{{"vehicles", car}, {"steps", {{{"enter", "van"}}}}}, {"step 1", "unknown vehicle \"van\""}},
      {{{"vehicles", car}, {"steps", {{{"remove", "car"}}, {{"enter", "car"}}}}}, {"step 2", "unknown vehicle \"car\""}},
      {{{"steps", {{{"wait", 1}, {"tap", "F5"}}}}}, {"step 1", "two verbs"}},
      {{{"steps", {{{"move", "player"}, {"pos", {0, 0, 0}}, {"by", {1, 0, 0}}}}}}, {"step 1", "\"pos\" or \"by\", not both"}},
      {{{"vehicles", {{{"name", "car"}, {"fuel", 3}}}}}, {"vehicles[0]", "unknown field \"fuel\""}},
      {{{"vehicles", {{{"class", 3}}}}}, {"vehicles[0]", "\"name\" is missing"}},
      {{{"player", {{"model", "zebra"}}}}, {"player", "\"model\" must be a hexadecimal text"}},
      {{{"frameMS", 16}}, {"unknown field \"frameMS\""}},
      {{{"pluginFile", "../Tankora.asi"}}, {"\"pluginFile\" must be a plain file name"}},
      {{{"pluginFile", "C:Tankora.asi"}}, {"\"pluginFile\" must be a plain file name"}},
      {{{"pluginFile", ""}}, {"\"pluginFile\" must be a plain file name"}},
      {{{"steps", {{{"screenshot", "../outside"}}}}}, {"step 1", "\"screenshot\" takes a plain file name"}},
      {{{"steps", {{{"map", "/tmp/map"}}}}}, {"step 1", "\"map\" takes a plain file name"}},
      {{{"steps", {{{"screenshot", ""}}}}}, {"step 1", "\"screenshot\" takes a plain file name"}},
      {{{"steps", {{{"map", ".."}}}}}, {"step 1", "\"map\" takes a plain file name"}},
      {{{"steps", {{{"chart", "../chart"}}}}}, {"step 1", "\"chart\" takes a plain file name"}},
      {{{"steps", {{{"map", "m"}, {"reach", 0}}}}}, {"step 1", "\"reach\" must be 1 to 10000000 metres"}},
      {{{"vehicles", {{{"name", "car"}, {"fuelLevel", -0.5}}}}}, {"vehicles[0]", "\"fuelLevel\" is the game's fuel level"}},
      {{{"steps", {{{"spawn", {{"name", "van"}, {"fuelLevel", -1}}}}}}}, {"step 1", "\"fuelLevel\""}},
      {{{"ini", "x"}, {"iniEncoding", "latin-1"}}, {"\"iniEncoding\" is \"utf-8\""}},
      {{{"ini", "\u20ac \u0100"}, {"iniEncoding", "windows-1252"}}, {"\"ini\" holds characters Windows-1252 lacks"}},
      {{{"vehicles", {{{"name", "car"}}, {{"name", "car"}}}}}, {"two vehicles named \"car\""}},
      {{{"vehicles", car}, {"steps", {{{"spawn", {{"name", "car"}}}}}}}, {"step 1", "a vehicle named \"car\" already exists"}},
  };
  for (const Case& c : cases) {
    try {
      // Only ScenarioError is caught below. An exception of another type leaves the loop and fails
      // the test, so the table also pins the type that callers have to handle.
      sim::ParseScenario(c.scenario, "bad.json");
      ADD_FAILURE() << "accepted: " << c.scenario.dump();
    } catch (const sim::ScenarioError& e) {
      const std::string message = e.what();
      // rfind with start position 0 can match only at index 0, which makes this a "starts with"
      // check: the file name has to lead the message.
      EXPECT_EQ(message.rfind("bad.json: ", 0), 0u) << message;
      for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
}

// Hostile files: each is refused as a bad scenario with a short message, never an
// escaping library exception or a crash while the message is made.
std::string Repeated(const std::string& part, size_t times) {
  // std::string's own fill constructor repeats a single character, so a longer part such as "1,"
  // has to be appended in a loop. Zero times gives an empty text.
  std::string out;
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

// These cases go in as raw text because several of them, such as 1e400, could not be written as a
// finished JSON value.
TEST(SimScenario, HostileFilesAreRefusedWithShortMessages) {
  // The brackets balance, so the syntax is correct and depth is the sole fault. Code that recursed
  // once per level could run out of stack at 70000 levels.
  const std::string deep = std::string(70000, '[') + std::string(70000, ']');
  // 1e400, -1e309 and the 50000 nines exceed a double, whose limit is about 1.8e308, so they fail
  // as JSON. 1e39 and -1e300 fit a double but not a float, which ends near 3.4e38, so they parse
  // and are refused later, by the field that reads them.
  const std::pair<std::string, const char*> cases[] = {
      {"1e400", "not valid JSON"},
      {"-1e309", "not valid JSON"},
      {R"({"frameMs": 1e400})", "not valid JSON"},
      {R"({"vehicles": )" + deep + "}", "nested deeper than 64"},
      {R"({"roadFactor": 1e39})", "\"roadFactor\" must be a number of single-precision size"},
      {R"({"player": {"pos": [0, -1e300, 0]}})", "\"pos\" must be an array of three numbers"},
      {R"({"frameMs": )" + std::string(50000, '9') + "}", "not valid JSON"},
      {R"({"description": [)" + Repeated("1,", 50000) + "1]}", "\"description\" must be a text, not an array ([1,1,1"},
      {R"({")" + std::string(50000, 'k') + R"(": 1})", "unknown field \"kkkk"},
  };
  for (const auto& [text, expected] : cases) {
    // Cut to 40 characters, since a failure would otherwise print up to 140000 brackets.
    SCOPED_TRACE(text.substr(0, 40));
    try {
      sim::ParseScenarioText(text, "bad.json");
      ADD_FAILURE() << "accepted";
    } catch (const sim::ScenarioError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(expected), std::string::npos) << message;
      // The limit proves that quoted input is shortened: the key of 50000 letters would break it
      // if it were repeated whole.
      EXPECT_LT(message.size(), 400u) << message;
    }
  }
}

// The names the guides use for keys, any case, with or without blanks and '_'.
TEST(SimScenario, KeysGoInByTheNamesTheGuidesUse) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"BACKSPACE", 0x08}, {"Backspace", 0x08}, {"NUMPAD_5", 0x65}, {"numpad 5", 0x65}, {"Enter", 0x0D},
      {"Esc", 0x1B},       {"Arrow Up", 0x26},  {"Left Shift", 0xA0}, {"LSHIFT", 0xA0},  {"Left Alt", 0xA4},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(sim::KeyCodeByName(name), static_cast<int32_t>(code)) << name;
  // The timeline keeps its own names.
  EXPECT_EQ(sim::KeyName(0x08), "BACK");
  EXPECT_EQ(sim::KeyName(0x65), "NUMPAD5");
  // Having a code is not enough for a step: LSHIFT resolves to 0xA0 above, yet the first test sees
  // it refused because nothing reads it. These two spellings must pass both the lookup and that
  // check.
  EXPECT_NO_THROW(sim::ParseScenario(json{{"steps", {{{"tap", "BACKSPACE"}}, {{"tap", "NUMPAD_5"}}}}}, "ok.json"));
}

// Both scenarios parse, since their verbs, fields and vehicle names are valid. The conflict
// depends on where the player is when step 2 runs, so it appears as a false Run with Error set,
// not as an exception.
TEST(SimScenario, StepsTheWorldForbidsStopTheRunNamingTheStep) {
  const json cars = json::array({{{"name", "car"}}, {{"name", "van"}}});
  const std::pair<json, std::string> cases[] = {
      {json::array({{{"enter", "car"}}, {{"move", "player"}, {"pos", {1, 2, 3}}}}),
       "step 2: the player sits in car; move the vehicle"},
      {json::array({{{"enter", "car"}}, {{"enter", "van"}}}), "step 2: the player sits in car; leave it first"},
  };
  for (const auto& [steps, expected] : cases) {
    sim::Sim s(json{{"vehicles", cars}, {"steps", steps}});
    EXPECT_FALSE(s.Run());
    // ASSERT, because the next line dereferences Error.
    ASSERT_TRUE(s.Error()) << steps.dump();
    EXPECT_NE(s.Error()->find(expected), std::string::npos) << *s.Error();
  }
}

// The file named, and what is wrong in plain words: where the JSON breaks (without the
// parser's own code), a missing file, a folder.
TEST(SimScenario, FileErrorsNameTheFileAndSayWhatIsWrong) {
  // Named per process, so parallel builds' runs don't share it.
  const std::string path = testing::TempDir() + "sim_scenario_broken_" + std::to_string(getpid()) + ".json";
  std::ofstream(path) << "{\"steps\": [\n  {\"wait\": 1},\n}";
  const std::pair<std::string, std::string> cases[] = {
      {path, path + ": not valid JSON at line 3, column 1: syntax error"},
      {path + ".missing", path + ".missing does not exist"},
      {testing::TempDir(), " is a folder, not a file"},
  };
  for (const auto& [file, expected] : cases) {
    try {
      sim::LoadScenarioFile(file);
      ADD_FAILURE() << "accepted: " << file;
    } catch (const sim::ScenarioError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(expected), std::string::npos) << message;
      // nlohmann starts its own messages with "[json.exception.", so finding that text would mean
      // the raw message was passed on.
      EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    }
  }
  // The EXPECT checks above don't end the test, so the file is removed after a failed one too.
  std::filesystem::remove(path);
}

TEST(SimScenario, ShippedScenariosAndTheBuiltInOneAreValid) {
  EXPECT_NO_THROW(sim::ParseScenarioText(sim::DefaultScenarioText(), "built-in"));
  // The iterator doesn't descend into subfolders, and it throws if the folder is missing, which
  // fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(TANKORA_SCENARIO_DIR)) {
    if (entry.path().extension() != ".json") continue;
    // Valid here means that the file loads and parses; no scenario is run.
    EXPECT_NO_THROW(sim::LoadScenarioFile(entry.path().string())) << entry.path();
  }
}

}  // namespace
