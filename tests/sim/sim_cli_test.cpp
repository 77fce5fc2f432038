// tankora-sim's command line: exit statuses, messages, the temporary plug-in folder's
// life, and the settings files dropped onto the modders' kit's check-settings.cmd.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "settings_check/dropped_files.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

CliRun Cli(std::vector<std::string> args) {
  args.insert(args.begin(), "tankora-sim");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CliRun run;
  run.status = sim::RunCli(static_cast<int>(argv.size()), argv.data());
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

class SimCli : public ::testing::Test {
 protected:
  void SetUp() override { dir = test_files::FreshFolder("sim_cli_test"); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Scenario(const std::string& name, const std::string& text) const {
    const std::string path = (dir / name).string();
    test_files::WriteBytes(path, text);
    return path;
  }
  fs::path dir;
};

TEST_F(SimCli, ExitStatusesAndMessagesAreAsDocumented) {
  const std::string good = Scenario("good.json", R"({"vehicles": [{"name": "car"}], "steps": [{"wait": 100}]})");
  const std::string seated = Scenario(
      "seated.json", R"({"vehicles": [{"name": "car"}, {"name": "van"}], "steps": [{"enter": "car"}, {"enter": "van"}]})");
  const std::string bad = Scenario("bad.json", R"({"steps": [{"jump": 1}]})");
  const std::string unmet = Scenario("unmet.json", R"({"vehicles": [{"name": "car"}], "steps": [{"enter": "car"}, {"wait": 100}],
                                                      "expect": ["car: engine stopped"]})");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // in the error output
  };
  const Case cases[] = {
      {{good, "-q"}, 0, ""},
      {{seated, "-q"}, 1, "tankora-sim: error: "},
      {{bad}, 2, "tankora-sim: bad scenario: "},
      {{unmet, "-q"}, 3, "tankora-sim: "},
      {{(dir / "none.json").string()}, 2, "tankora-sim: bad scenario: "},
      {{good, "--trace", (dir / "no folder" / "t.jsonl").string()}, 2, "tankora-sim: cannot write the trace file"},
      {{"settings", "--ini", (dir / "missing.ini").string()}, 2, "tankora-sim: error: settings file"},
      {{"--frobnicate"}, 2, "tankora-sim: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
  }
  // Each unmet expectation named, with the line nearest to it.
  const CliRun unmetRun = Cli({unmet, "-q"});
  EXPECT_EQ(unmetRun.err, "tankora-sim: " + unmet + ": the run did not show what the scenario expects:\n"
                          "  expect[0]: no line \"car: engine stopped\" in the timeline (nearest: "
                          "\"[    0.000] car: engine running\")\n");
  const CliRun version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("tankora-sim 1.")) << version.out;
}

// Hundreds of runs must not leave hundreds of folders: a temporary plug-in folder
// goes at the end of the run unless --keep is given; a scenario's own folder stays.
TEST_F(SimCli, TemporaryPluginFoldersGoUnlessKept) {
  const std::string scenario =
      Scenario("s.json", R"({"ini": "[GENERAL]\r\n", "vehicles": [{"name": "car"}], "steps": [{"wait": 100}]})");
  const auto folderOf = [](const std::string& out) {
    const std::string mark = "plug-in folder: ";
    const size_t at = out.find(mark);
    if (at == std::string::npos) return fs::path();
    const size_t end = out.find_first_of(" \n", at + mark.size());
    return fs::path(out.substr(at + mark.size(), end - at - mark.size()));
  };
  const CliRun removed = Cli({scenario});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(removed.out.find("(removed at the end of the run; --keep keeps it)"), std::string::npos) << removed.out;
  ASSERT_FALSE(folderOf(removed.out).empty()) << removed.out;
  EXPECT_FALSE(fs::exists(folderOf(removed.out)));

  const CliRun kept = Cli({scenario, "-q", "--keep"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  const fs::path folder = folderOf(kept.out);
  EXPECT_EQ(kept.out, "plug-in folder: " + folder.string() + "\nplug-in log: " + (folder / "Tankora.log").string() + "\n");
  EXPECT_TRUE(fs::exists(folder / "DrelinTankora.ini"));
  EXPECT_TRUE(fs::exists(folder / "Tankora.log"));
  fs::remove_all(folder);

  const std::string own = Scenario("own.json", R"({"pluginDir": ")" + (dir / "mine").string() +
                                                   R"(", "ini": "[GENERAL]\r\n", "iniReadOnly": true})");
  ASSERT_EQ(Cli({own, "-q"}).status, 0);
  EXPECT_TRUE(fs::exists(dir / "mine" / "DrelinTankora.ini"));
  // A second run replaces the read-only file it left.
  ASSERT_EQ(Cli({own, "-q"}).status, 0);
}

// Explorer's command line for a drop: a path quoted only when it holds a blank, the
// whole command quoted once more. The names come out whole, whatever cmd would make
// of their special characters.
TEST(DroppedFiles, NamesAsExplorerPassedThem) {
  const struct {
    const char* line;
    std::optional<std::vector<std::string>> files;
  } cases[] = {
      {R"(C:\Windows\system32\cmd.exe /c ""C:\kit (1)\check-settings.cmd" C:\mods\a&b^c;d,e=f!g%h%.ini "C:\my mods\DrelinTankora.ini"")",
       std::vector<std::string>{R"(C:\mods\a&b^c;d,e=f!g%h%.ini)", R"(C:\my mods\DrelinTankora.ini)"}},
      {R"(cmd.exe /c ""C:\KIT\CHECK-SETTINGS.CMD" x.ini")", std::vector<std::string>{"x.ini"}},
      {R"(cmd.exe /c ""C:\check-settings.cmd.old\check-settings.cmd" a.ini")", std::vector<std::string>{"a.ini"}},
      {R"(cmd.exe /c ""C:\kit\check-settings.cmd" ")", std::vector<std::string>{}},  // opened, nothing dropped
      {R"("C:\Windows\system32\cmd.exe")", std::nullopt},                           // a console of its own
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(sim::DroppedFiles(c.line, "check-settings.cmd"), c.files);
  }
}

// Every dropped file is checked, each headed by its name; a missing one fails the run
// after the others were reported. Without a drop, --ini's file; without either, a hint.
TEST_F(SimCli, DroppedSettingsFilesAreCheckedOneAfterTheOther) {
  const std::string first = Scenario("first & one.ini", "[GENERAL]\r\nfuelTime=5\r\n");
  const std::string second = Scenario("second.ini", "[GENERAL]\r\nfuelTime=6\r\n");
  const std::string missing = (dir / "missing.ini").string();
  const std::string line = "cmd.exe /c \"\"/kit/check-settings.cmd\" \"" + first + "\" " + second + " " + missing + "\"";
  setenv("TANKORA_DROPPED", line.c_str(), 1);
  const CliRun dropped = Cli({"settings", "--dropped-on", "check-settings.cmd", "--ini", "ignored.ini"});
  EXPECT_EQ(dropped.status, 2);
  const size_t a = dropped.out.find("== " + first), b = dropped.out.find("== " + second);
  ASSERT_NE(a, std::string::npos) << dropped.out;
  ASSERT_NE(b, std::string::npos) << dropped.out;
  EXPECT_NE(dropped.out.find("fuelTime              5        file", a), std::string::npos) << dropped.out;
  EXPECT_NE(dropped.out.find("fuelTime              6        file", b), std::string::npos) << dropped.out;
  EXPECT_NE(dropped.err.find(missing + " does not exist"), std::string::npos) << dropped.err;

  setenv("TANKORA_DROPPED", "\"C:\\Windows\\system32\\cmd.exe\"", 1);
  const CliRun typed = Cli({"settings", "--dropped-on", "check-settings.cmd", "--ini", second});
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_NE(typed.out.find("fuelTime              6        file"), std::string::npos) << typed.out;
  const CliRun none = Cli({"settings", "--dropped-on", "check-settings.cmd"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("nothing to check: drop DrelinTankora.ini onto check-settings.cmd"), std::string::npos)
      << none.err;
  unsetenv("TANKORA_DROPPED");
}

}  // namespace
