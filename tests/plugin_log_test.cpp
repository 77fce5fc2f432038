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
#include "settings_check/scratch_folder.h"
#include "stations/station_table.h"
#include "test_files.h"

namespace {

using namespace fuel_test;

// Raw bytes, so the CR LF pairs reach LogLines unchanged and the size can be held against the
// log's byte cap.
std::string LogBytes(const sim::Sim& s) { return test_files::ReadBytes(s.PluginDir() / "Tankora.log"); }

// The lines of the log; every one must end in CR LF and hold printable ASCII only.
std::vector<std::string> LogLines(const sim::Sim& s) {
  // An empty log gives an empty vector and no failure, so a test that needs a log to exist must
  // check for lines itself.
  const std::string bytes = LogBytes(s);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    // EXPECT, not ASSERT, because ASSERT's bare return does not compile in a function that returns
    // a value. The break below ends the loop by hand: npos + 2 wraps to 1, and the scan would
    // start over without end.
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at byte " << start;
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    // A byte of 0x80 or more fails whichever way the compiler treats char: signed, it is negative
    // and below 0x20; unsigned, it is above 0x7E. A lone CR or LF inside a line fails too.
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << static_cast<int>(c) << " in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Runs one scenario to its end and hands back the simulator, whose folder and log the caller still
// reads. A failed run is recorded but does not stop the caller. The error is dereferenced only on
// failure, as gtest evaluates the streamed text only then.
std::unique_ptr<sim::Sim> Load(json extra, json car = json::object()) {
  auto s = std::make_unique<sim::Sim>(CarScenario(car, {{{"wait", 200}}}, std::move(extra)));
  EXPECT_TRUE(s->Run()) << *s->Error();
  return s;
}

TEST(PluginLog, ANormalLoad) {
  // Two coords entries, hence "Stations loaded: 2" below. No gameVersion is given, so build 85 is
  // the scenario's default.
  const auto loaded = Load({{"ini", "[STATIONS]\r\ncoords00=(10|20|0)\r\ncoords01=(30|40|0)\r\n"}});
  const sim::Sim& s = *loaded;
  const std::string ini = s.SettingsPath().string();
  const std::vector<std::string> expected = {
      "Tankora v1.0",
      "Game version: 85 (1.0.3095.0, original PC edition)",
      "Public record: covers this build",
      "Entity lookup: Script Hook V's getScriptHandleBaseAddress",
      "Entity pool: found at +0x2009 (pool instruction)",
      "Fuel level: 0x844 (code and table agree; the code's fuel instruction)",
      "Top gear: 0x886 (code and table agree; the code's engine instruction)",
      "RPM: 0x8C8 (code and table agree; the code's RPM instruction)",
      "Throttle: 0x8D8 (code and table agree; the code's RPM instruction)",
      "Safe mode: off",
      "Decorators: registered",
      "Settings file: " + ini,
      "Settings file read: yes",
      "Stations loaded: 2",
      "First vehicle values: plausible (65 L, top gear 6, RPM 0.25, throttle 1)",
  };
  // Compares the whole log: an added, missing or reordered line fails here, so a change to the
  // load log must be made in this list as well.
  EXPECT_EQ(LogLines(s), expected);
}

// The lines that tell the build, the lookup, where the fields came from and why safe
// mode began.
TEST(PluginLog, FallbackAndSafeModeSayWhy) {
  // Each row runs a load of its own. The numbers follow from the inputs: gears placed at 0x900
  // makes the code report top gear at 0x906, against the table's 0x816, and safe mode begins.
  // Without the rpm sequence, both RPM and throttle come from the table, since one instruction
  // gives both.
  const struct {
    const char* name;
    json extra;
    // Values of the vehicle itself. These fail after the offsets have been accepted, so the
    // engineA row expects both "Safe mode: off" and a later "Safe mode: on". A fuelLevel of 1e-40
    // is below float's normal range; the nearest float is 71362 steps of about 1.4013e-45, which
    // prints as 9.99995e-41.
    json car;
    // Matched as whole lines, in no particular order; other lines may stand between them.
    std::vector<std::string> lines;  // each must be in the log
  } cases[] = {
      {"a build in the table", {{"gameVersion", 46}}, {},
       {"Game version: 46 (1.0.1604.0, original PC edition)", "Public record: covers this build",
        "Fuel level: 0x834 (code and table agree; the code's fuel instruction)",
        "Top gear: 0x876 (code and table agree; the code's gears instruction)", "Safe mode: off"}},
      {"a build the record covers in part", {{"gameVersion", 83}}, {},
       {"Game version: 83 (1.0.2944.0, original PC edition)",
        "Public record: covers this build in part; the game's code gives the other fields",
        "Top gear: 0x876 (code; the code's gears instruction; the table has none for this build)"}},
      {"a build the record does not cover", {{"gameVersion", 84}}, {},
       {"Game version: 84 (1.0.3028.0, original PC edition)",
        "Public record: does not cover this build; the game's code alone gives the fields"}},
      {"3788, named differently by the header's copies", {{"gameVersion", 102}}, {},
       {"Game version: 102 (original PC edition; the copies of Script Hook V's header name this number "
        "differently: 1.0.3788.0 by one of them, uncertain)",
        "Entity pool: found at +0x30B1 (pool instruction of 1.0.3788)", "Safe mode: off"}},
      {"the newer edition", {{"gameVersion", 1002}}, {},
       {"Game version: 1002 (1.0.812.8, newer PC edition)", "Entity pool: not found",
        "Fuel level: 0x844 (code and table agree; the code's newer edition's fuel instruction)", "Safe mode: off"}},
      {"the newer edition without the host's lookup", {{"gameVersion", 1002}, {"hostEntityLookup", false}}, {},
       {"Entity lookup: none (this Script Hook V has no getScriptHandleBaseAddress)",
        "Safe mode: on, the newer PC edition's vehicles are reached only through Script Hook V's "
        "getScriptHandleBaseAddress, which this Script Hook V lacks"}},
      {"a host without the lookup", {{"gameVersion", 46}, {"hostEntityLookup", false}}, {},
       {"Entity lookup: the game's entity pool (this Script Hook V has no getScriptHandleBaseAddress)",
        "Safe mode: off"}},
      {"a missing sequence", {{"gameVersion", 46}, {"gameCode", {{"rpm", false}}}}, {},
       {"RPM: 0x8B4 (table; not found in the code)", "Throttle: 0x8C4 (table; not found in the code)",
        "Safe mode: off"}},
      {"code and table disagree", {{"gameVersion", 36}, {"gameCode", {{"gears", 0x900}}}}, {},
       {"Game version: 36 (1.0.1180.2, original PC edition)", "Top gear: code 0x906, table 0x816: they disagree",
        "Safe mode: on, the code and the table disagree"}},
      {"a build without a row, without the sequences", {{"gameVersion", 84}, {"gameCode", {{"fuel", false}}}}, {},
       {"Fuel level: unknown (not found in the code, none in the table)",
        "Safe mode: on, a vehicle field is known neither from the code nor from the table"}},
      {"offsets not laid out as the game's", {{"gameVersion", 84}, {"gameCode", {{"fuel", 4096}}}}, {},
       {"Safe mode: on, the fields' offsets are not laid out as the game keeps them"}},
      {"no entity pool", {{"entityPool", false}, {"hostEntityLookup", false}}, {},
       {"Entity pool: not found",
        "Safe mode: on, the entity pool was not found and Script Hook V has no getScriptHandleBaseAddress"}},
      {"implausible first values", {}, {{"engineA", 7.5}},
       {"Safe mode: off", "First vehicle values: implausible (65 L, top gear 6, RPM 7.5, throttle 1)",
        "Vehicle values: vehicle 1 of this load fails on RPM (65 L, top gear 6, RPM 7.5, throttle 1)",
        "Safe mode: on, a vehicle's values are not the game's"}},
      {"an integer read as a float", {}, {{"fuelLevel", 1e-40}, {"tankFlag", 0}},
       {"Vehicle values: vehicle 1 of this load fails on fuel level, top gear (9.99995e-41 L, top gear 0, RPM 0.25, "
        "throttle 1)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = Load(c.extra, c.car);
    const std::vector<std::string> lines = LogLines(*s);
    // Joined only for the failure message, so a missing line is shown beside what was logged
    // instead.
    std::string log;
    for (const std::string& line : lines) log += "\n  " + line;
    for (const std::string& line : c.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line << "\nin:" << log;
  }
}

// A settings file that refuses every save: each failed save is a line, up to a few,
// then one line for the rest; the file stays small however long the session.
TEST(PluginLog, FailedSavesAreBoundedAndTheFileStaysSmall) {
  sim::Sim s(CarScenario({}, {{{"wait", 200}}}, {{"ini", "[GENERAL]\r\n"}, {"iniReadOnly", true}}),
             ProbeOptions());
  ASSERT_TRUE(s.Run()) << *s.Error();
  OnScript(s, [] {
    // Called again after the load so that the failed saves below are counted from a fresh log.
    WriteLoadLog(SettingsFilePath(), CountStations());
    // Of 5000 refused saves, 8 leave a line and one more line stands for the rest. At 84 bytes a
    // line, logging them all would take about 420,000 bytes; the 8 take 672.
    for (int i = 0; i < 5000; ++i) SaveSettings();
  });
  const std::vector<std::string> lines = LogLines(s);
  const std::string failed = "Failed save: settings (the file is read-only: clear \"Read-only\" in its Properties)";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), failed), 8);
  EXPECT_EQ(lines.back(), "Further failed saves are not logged");
  EXPECT_LT(LogBytes(s).size(), 2048u);

  // Long lines: the log stops before the line that would take it past its cap.
  OnScript(s, [] {
    WriteLoadLog(SettingsFilePath(), CountStations());
    // Eight calls stay within the number of failed saves that get a line of their own, so here the
    // byte cap is what stops the log, not the count.
    for (int i = 0; i < 8; ++i) LogFailedSave(std::string(10000, 'x'));
  });
  const size_t bytes = LogBytes(s).size();
  EXPECT_LE(bytes, LogLimitBytes);
  // A long line is 10000 characters plus a short prefix and CR LF, under 10100 bytes. More room
  // than that left over would mean a line was dropped although it fitted.
  EXPECT_GT(bytes, LogLimitBytes - 10100) << "every line that fits is kept";
}

// A log that cannot be written (here a folder has its name) changes nothing the game
// sees.
TEST(PluginLog, AnUnwritableLogChangesNothingElse) {
  // Both runs share this scenario and differ only in the plug-in folder, so a difference in their
  // traces comes from there.
  const json scenario = CarScenario({{"engine", true}, {"engineA", 1.0}}, {{{"wait", 3000}}},
                                    {{"ini", "[STATIONS]\r\ncoords00=(0|0|0)\r\n"}});
  // Kept outside the block, as the first simulator is destroyed before the second is made.
  std::vector<std::string> writable;
  {
    sim::Sim s(scenario);
    ASSERT_TRUE(s.Run()) << *s.Error();
    writable = s.TraceLines();
    // Without this, a first run that logged nothing would make the comparison below pass without
    // testing anything.
    ASSERT_FALSE(LogLines(s).empty());
  }
  // A folder of this run's own: test runs of other checkouts may share the machine.
  const sim::ScratchFolder folder("tankora-log-test");
  const std::filesystem::path dir = folder.path();
  // Must exist before the simulator runs: a folder cannot be opened as a file for writing, so the
  // log fails from its first line.
  std::filesystem::create_directories(dir / "Tankora.log");
  json blocked = scenario;
  blocked["pluginDir"] = dir.string();
  {
    sim::Sim s(blocked);
    ASSERT_TRUE(s.Run()) << *s.Error();
    EXPECT_EQ(s.TraceLines(), writable);
    // The folder must also survive: the plug-in may not delete or replace what stands in the log's
    // place.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Tankora.log"));
  }
}

}  // namespace
