// The release zip as a player unpacks it, and the modders' kit as a modder uses it:
// scripts/package run on this build's Tankora.asi, tankora-sim and Windows build, the
// archives read back with unzip, and the kit unpacked into a fresh folder and run
// under Wine: a scenario, the settings checker through check-settings.cmd as Explorer
// starts it, and the stand-in host loaded into another program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/version.h"
#include "pe_tools.h"

namespace {

namespace fs = std::filesystem;

// CTest runs each test in a process of its own, at the same time: one folder each.
const fs::path PackageDir = fs::path(TANKORA_PACKAGE_DIR) / std::to_string(getpid());
const fs::path ZipPath = PackageDir / "Tankora.zip";
const fs::path KitPath = PackageDir / "Tankora-modkit.zip";

std::string Unzipped(const std::string& name, const fs::path& zip = ZipPath) {
  return RunCommand("unzip -p " + ShellQuote(zip.string()) + " " + ShellQuote(name)).output;
}

std::vector<std::string> Entries(const fs::path& zip) {
  const CommandResult list = RunCommand("unzip -Z1 " + ShellQuote(zip.string()));
  EXPECT_EQ(list.exitCode, 0) << list.output;
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t end; (end = list.output.find('\n', start)) != std::string::npos; start = end + 1)
    names.push_back(list.output.substr(start, end - start));
  return names;
}

// A Linux path as Wine's drive Z: shows it.
std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Runs a Windows program under Wine in folder, with nothing to read on its input.
CommandResult Wine(const fs::path& folder, const std::string& arguments) {
  return RunCommand("cd " + ShellQuote(folder.string()) + " && " + WineCommand() + arguments + " </dev/null");
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

class ReleasePackage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::remove_all(PackageDir);
    fs::create_directories(PackageDir);
    packing = RunCommand(ShellQuote(TANKORA_SOURCE_DIR "/scripts/package") + " --asi " +
                         ShellQuote(TANKORA_WINDOWS_BUILD_DIR "/Tankora.asi") + " --sim " +
                         ShellQuote(TANKORA_LINUX_SIM) + " --out " + ShellQuote(ZipPath.string()));
  }
  static void TearDownTestSuite() { fs::remove_all(PackageDir); }
  void SetUp() override { ASSERT_EQ(packing.exitCode, 0) << packing.output; }

  static inline CommandResult packing;
};

TEST_F(ReleasePackage, HoldsThePluginItsSettingsFileAndTheTexts) {
  const CommandResult list = RunCommand("unzip -Z1 " + ShellQuote(ZipPath.string()));
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_EQ(list.output, "Tankora.asi\nDrelinTankora.ini\nREADME.txt\nCHANGELOG.txt\nLICENSE.txt\n");
  EXPECT_TRUE(Unzipped("Tankora.asi").starts_with("MZ"));
  // The settings file is the one the host writes from the settings tables, never a stale copy.
  const fs::path fresh = PackageDir / "fresh.ini";
  ASSERT_EQ(RunCommand(ShellQuote(TANKORA_LINUX_SIM) + " settings --default-ini " + ShellQuote(fresh.string())).exitCode,
            0);
  EXPECT_EQ(Unzipped("DrelinTankora.ini"), RunCommand("cat " + ShellQuote(fresh.string())).output);
  EXPECT_TRUE(Unzipped("README.txt").starts_with(std::string("Tankora ") + TankoraVersionText + "\r\n"));
  EXPECT_NE(Unzipped("CHANGELOG.txt").find(std::string("## ") + TANKORA_VERSION_NUMBER), std::string::npos);
}

// Notepad's texts: CR LF after every line, plain ASCII, under 100 columns; the kit's
// batch file too, which cmd reads line by line.
TEST_F(ReleasePackage, TextsArePlainLinesForNotepad) {
  const std::pair<const char*, fs::path> texts[] = {
      {"DrelinTankora.ini", ZipPath}, {"README.txt", ZipPath},        {"CHANGELOG.txt", ZipPath},
      {"LICENSE.txt", ZipPath},       {"MODKIT.txt", KitPath},        {"check-settings.cmd", KitPath}};
  for (const auto& [name, zip] : texts) {
    SCOPED_TRACE(name);
    const std::string text = Unzipped(name, zip);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text.ends_with("\r\n"));
    size_t lineStart = 0;
    size_t lineNumber = 1;
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line " << lineNumber << " ends without CR";
        EXPECT_LT(i - 1 - lineStart, 100u) << "line " << lineNumber << " is too long";
        lineStart = i + 1;
        ++lineNumber;
      } else if (c != '\r') {
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << lineNumber << " holds byte " << static_cast<int>(c);
      }
    }
  }
}

// The kit beside the release: the Windows host, its stand-in in a folder of its own,
// the release's own Tankora.asi, the batch file, the guide and every example scenario.
TEST_F(ReleasePackage, KitHoldsTheHostItsStandInTheScenariosAndTheGuide) {
  std::vector<std::string> expected = {"tankora-sim.exe", "Tankora.asi", "check-settings.cmd", "MODKIT.txt",
                                       "LICENSE.txt", "stand-in-host/ScriptHookV.dll"};
  std::vector<std::string> scenarios;
  for (const fs::directory_entry& entry : fs::directory_iterator(TANKORA_SOURCE_DIR "/tests/scenarios"))
    scenarios.push_back("scenarios/" + entry.path().filename().string());
  std::sort(scenarios.begin(), scenarios.end());
  expected.insert(expected.end(), scenarios.begin(), scenarios.end());
  EXPECT_EQ(Entries(KitPath), expected);
  EXPECT_EQ(Unzipped("Tankora.asi", KitPath), Unzipped("Tankora.asi"));
  EXPECT_TRUE(Unzipped("MODKIT.txt", KitPath).starts_with(std::string("Tankora ") + TankoraVersionText));
}

class ModdersKit : public ReleasePackage {
 protected:
  // A fresh folder with blanks and brackets in its name, as a second download gets.
  void SetUp() override {
    ReleasePackage::SetUp();
    kit_ = PackageDir / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + " kit (1)");
    fs::remove_all(kit_);
    fs::create_directories(kit_);
    const CommandResult unpacked = RunCommand("unzip -q " + ShellQuote(KitPath.string()) + " -d " + ShellQuote(kit_.string()));
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
  }
  fs::path kit_;
};

TEST_F(ModdersKit, RunsAScenarioFromItsOwnFolder) {
  const CommandResult run = Wine(kit_, "tankora-sim.exe " + ShellQuote("scenarios\\drive_to_empty.json"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("sultan: tank set up"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("notification 1: \"You ran out of fuel.\""), std::string::npos) << run.output;
  // This build draws no pictures and says so: in --help, refusing --chart, at each
  // picture step and at the end.
  const CommandResult chart = Wine(kit_, "tankora-sim.exe --chart chart.png");
  EXPECT_EQ(chart.exitCode, 2) << chart.output;
  EXPECT_NE(chart.output.find("--chart: this build of tankora-sim draws no pictures"), std::string::npos)
      << chart.output;
  const CommandResult help = Wine(kit_, "tankora-sim.exe --help");
  EXPECT_NE(help.output.find("(this build of tankora-sim draws no pictures; the Linux build does"), std::string::npos)
      << help.output;
  const CommandResult builtIn = Wine(kit_, "tankora-sim.exe");
  EXPECT_EQ(builtIn.exitCode, 0) << builtIn.output;
  EXPECT_NE(builtIn.output.find("> screenshot \"menu\": not drawn (this build of tankora-sim draws no pictures"),
            std::string::npos) << builtIn.output;
  EXPECT_NE(builtIn.output.find("pictures: 11 picture steps, none drawn (this build"), std::string::npos) << builtIn.output;
  // A Linux path is a path, not a Windows-style option; one that names nothing says how
  // to name a Linux path.
  const CommandResult linuxPath = Wine(kit_, "tankora-sim.exe " + ShellQuote((kit_ / "scenarios" / "drive_to_empty.json").string()));
  EXPECT_EQ(linuxPath.exitCode, 0) << linuxPath.output;
  const CommandResult missing = Wine(fs::path("/"), ShellQuote(WindowsPath(kit_ / "tankora-sim.exe")) + " /no/such/file.json");
  EXPECT_EQ(missing.exitCode, 2) << missing.output;
  EXPECT_NE(missing.output.find("/no/such/file.json does not exist (on Windows a path starting with / is on the current "
                                "drive; under Wine, name a Linux path with the drive Z:, as Z:/no/such/file.json"),
            std::string::npos) << missing.output;
}

// Files dropped onto check-settings.cmd, started as Explorer starts it: the path quoted
// only when it holds a blank. A name full of cmd's special characters is checked; an
// unquoted name that cmd splits at its "&" runs nothing after the batch file, and the
// window waits for a key.
TEST_F(ModdersKit, CheckSettingsCmdReportsADroppedFileAndRunsNothingElse) {
  const fs::path drop = PackageDir / "drop here";
  const std::string odd = "odd & name ^ (1);=, !x!.ini";
  WriteFile(drop / odd, "[GENERAL]\r\nfuelTime=5\r\nnoSuchKey=1\r\n");
  WriteFile(PackageDir / "plain" / "x&echo.INJECTED.ini", "[GENERAL]\r\n");
  const std::string script = WindowsPath(kit_ / "check-settings.cmd");
  const std::string probe = ShellQuote(TANKORA_WIN_PROBE);

  const CommandResult checked =
      Wine(kit_, probe + " run " + ShellQuote("cmd.exe /c \"\"" + script + "\" \"" + WindowsPath(drop / odd) + "\"\""));
  EXPECT_NE(checked.output.find("Settings file: " + WindowsPath(drop / odd)), std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find("fuelTime              5        file"), std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find("noSuchKey"), std::string::npos) << checked.output;
  const size_t pause = checked.output.find("Press any key");
  EXPECT_NE(pause, std::string::npos) << checked.output;
  EXPECT_GT(pause, checked.output.find("fuelTime")) << "the window waits after the report";

  const CommandResult split = Wine(
      kit_, probe + " run " + ShellQuote("cmd.exe /c \"\"" + script + "\" " + WindowsPath(PackageDir / "plain") +
                                         "\\x&echo.INJECTED.ini\""));
  EXPECT_EQ(split.output.find("INJECTED"), std::string::npos) << split.output;
  EXPECT_NE(split.output.find("Press any key"), std::string::npos) << split.output;
}

// The stand-in host in another program, under its own name or renamed tankora-sim.exe
// beside it in a game folder: the load fails and a message box says why.
TEST_F(ModdersKit, StandInHostRefusesToLoadIntoAnyOtherProgram) {
  const fs::path game = PackageDir / "game folder";
  fs::create_directories(game);
  fs::copy_file(TANKORA_WIN_PROBE, game / "tankora-sim.exe", fs::copy_options::overwrite_existing);
  fs::copy_file(kit_ / "stand-in-host" / "ScriptHookV.dll", game / "ScriptHookV.dll",
                fs::copy_options::overwrite_existing);
  const struct {
    const char* name;
    fs::path folder;
    std::string command;
    std::string program;
  } cases[] = {
      {"another program", kit_, ShellQuote(TANKORA_WIN_PROBE) + " load " + ShellQuote("stand-in-host\\ScriptHookV.dll"),
       WindowsPath(TANKORA_WIN_PROBE)},
      {"named tankora-sim.exe", game, "tankora-sim.exe load ScriptHookV.dll", WindowsPath(game / "tankora-sim.exe")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult load = Wine(c.folder, c.command);
    EXPECT_EQ(load.exitCode, 0) << load.output;
    EXPECT_NE(load.output.find("refused: Windows error 1114"), std::string::npos) << load.output;  // init failed
    const size_t box = load.output.find("message box \"Tankora modders' kit\": This ScriptHookV.dll is the stand-in "
                                        "host of Tankora's modders' kit");
    ASSERT_NE(box, std::string::npos) << load.output;
    EXPECT_NE(load.output.find(c.program, box), std::string::npos) << "names the program:\n" << load.output;
  }
}

}  // namespace
