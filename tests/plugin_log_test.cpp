// Tankora.log: what a load writes beside the plug-in, for a normal load and for each
// way the vehicle memory falls back or goes to safe mode; its bounds; and a log that
// cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "core/log.h"
#include "fuel_support.h"
#include "sim/scratch_folder.h"
#include "test_files.h"

namespace {

using namespace fuel_test;

std::string LogBytes(const sim::Sim& s) { return test_files::ReadBytes(s.PluginDir() / "Tankora.log"); }

// The lines of the log; every one must end in CR LF and hold printable ASCII only.
std::vector<std::string> LogLines(const sim::Sim& s) {
  const std::string bytes = LogBytes(s);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at byte " << start;
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << static_cast<int>(c) << " in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::unique_ptr<sim::Sim> Load(json extra, json car = json::object()) {
  auto s = std::make_unique<sim::Sim>(CarScenario(car, {{{"wait", 200}}}, std::move(extra)));
  EXPECT_TRUE(s->Run()) << *s->Error();
  return s;
}

TEST(PluginLog, ANormalLoad) {
  const auto loaded = Load({{"ini", "[STATIONS]\r\ncoords00=(10|20|0)\r\ncoords01=(30|40|0)\r\n"}});
  const sim::Sim& s = *loaded;
  const std::string ini = s.SettingsPath().string();
  const std::vector<std::string> expected = {
      "Tankora v1.0",
      "Game version: 85 (after 1.0.2189: the host's headers number these builds differently)",
      "Entity pool: found at +0x2009",
      "Fuel level: 0x85C (code; the table has no row for this build)",
      "Top gear: 0x89E (code; the table has no row for this build)",
      "RPM: 0x8E0 (code; the table has no row for this build)",
      "Throttle: 0x8F0 (code; the table has no row for this build)",
      "Safe mode: off",
      "Settings file: " + ini,
      "Settings file read: yes",
      "Stations loaded: 2",
      "First vehicle values: plausible (65 L, top gear 0, RPM 0.25, throttle 1)",
  };
  EXPECT_EQ(LogLines(s), expected);
}

// The lines that tell where the fields came from and why safe mode began.
TEST(PluginLog, FallbackAndSafeModeSayWhy) {
  const struct {
    const char* name;
    json extra;
    json car;
    std::vector<std::string> lines;  // each must be in the log
  } cases[] = {
      {"a build in the table", {{"gameVersion", 46}}, {},
       {"Game version: 46 (1.0.1604.0)", "Fuel level: 0x834 (code and table agree)", "Safe mode: off"}},
      {"a missing sequence", {{"gameVersion", 46}, {"gameCode", {{"rpm", false}}}}, {},
       {"RPM: 0x8B4 (table; not found in the code)", "Throttle: 0x8C4 (table; not found in the code)",
        "Safe mode: off"}},
      {"code and table disagree", {{"gameVersion", 36}, {"gameCode", {{"gears", 0x900}}}}, {},
       {"Game version: 36 (1.0.1180.2)", "Top gear: code 0x906, table 0x816: they disagree",
        "Safe mode: on, the code and the table disagree"}},
      {"an unknown build without the sequences", {{"gameCode", {{"fuel", false}}}}, {},
       {"Fuel level: unknown (not found in the code, no table row)",
        "Safe mode: on, a vehicle field is known neither from the code nor from the table"}},
      {"no entity pool", {{"entityPool", false}}, {},
       {"Entity pool: not found", "Safe mode: on, the entity pool was not found"}},
      {"implausible first values", {}, {{"engineA", 7.5}},
       {"Safe mode: off", "First vehicle values: implausible (65 L, top gear 0, RPM 7.5, throttle 1)",
        "Safe mode: on, the first values read are not the game's"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = Load(c.extra, c.car);
    const std::vector<std::string> lines = LogLines(*s);
    for (const std::string& line : c.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line;
  }
}

// A settings file that refuses every save: each failed save is a line, up to a few,
// then one line for the rest; the file stays small however long the session.
TEST(PluginLog, FailedSavesAreBoundedAndTheFileStaysSmall) {
  sim::Sim s(CarScenario({}, {{{"wait", 200}}}, {{"ini", "[GENERAL]\r\n"}, {"iniReadOnly", true}}),
             ProbeOptions());
  ASSERT_TRUE(s.Run()) << *s.Error();
  OnScript(s, [] {
    WriteLoadLog();
    for (int i = 0; i < 5000; ++i) SaveSettings();
  });
  const std::vector<std::string> lines = LogLines(s);
  const std::string failed = "Failed save: settings";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), failed), 8);
  EXPECT_EQ(lines.back(), "Further failed saves are not logged");
  EXPECT_LT(LogBytes(s).size(), 2048u);

  // Long lines: the log stops before the line that would take it past its cap.
  OnScript(s, [] {
    WriteLoadLog();
    for (int i = 0; i < 8; ++i) LogFailedSave(std::string(10000, 'x'));
  });
  const size_t bytes = LogBytes(s).size();
  EXPECT_LE(bytes, LogLimitBytes);
  EXPECT_GT(bytes, LogLimitBytes - 10100) << "every line that fits is kept";
}

// A log that cannot be written (here a folder has its name) changes nothing the game
// sees.
TEST(PluginLog, AnUnwritableLogChangesNothingElse) {
  const json scenario = CarScenario({{"engine", true}, {"engineA", 1.0}}, {{{"wait", 3000}}},
                                    {{"ini", "[STATIONS]\r\ncoords00=(0|0|0)\r\n"}});
  std::vector<std::string> writable;
  {
    sim::Sim s(scenario);
    ASSERT_TRUE(s.Run()) << *s.Error();
    writable = s.TraceLines();
    ASSERT_FALSE(LogLines(s).empty());
  }
  // A folder of this run's own: test runs of other checkouts may share the machine.
  const sim::ScratchFolder folder("tankora-log-test");
  const std::filesystem::path dir = folder.path();
  std::filesystem::create_directories(dir / "Tankora.log");
  json blocked = scenario;
  blocked["pluginDir"] = dir.string();
  {
    sim::Sim s(blocked);
    ASSERT_TRUE(s.Run()) << *s.Error();
    EXPECT_EQ(s.TraceLines(), writable);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Tankora.log"));
  }
}

}  // namespace
