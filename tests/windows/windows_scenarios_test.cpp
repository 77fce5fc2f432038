// The differential test: every scenario (and the built-in one) runs in the Linux host
// with the plug-in linked in, and under Wine in the Windows host against the real
// Tankora.asi. Both runs must show the same thing: exit status, the timeline, the
// error output, the trace operation by operation and the settings file left behind.
//
// What may differ, and only that:
// - the "plug-in folder:" line of the timeline, a Linux temporary folder against a
//   Windows one;
// - the settings file's text (in snapshots and at the end), where the Windows calls
//   rewrite a file differently from our Linux implementation: there the two files
//   must mean the same (sections, keys and values, in order).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "differential.h"
#include "pe_tools.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* FolderLine = "plug-in folder: ";

struct HostRun {
  int exitCode = -1;
  std::vector<std::string> timeline;  // standard output
  std::vector<std::string> errors;    // standard error
  std::vector<std::string> trace;
  fs::path pluginDir;
  std::optional<std::string> settings;  // the settings file at the end
};

fs::path WorkDir(const std::string& scenario) {
  fs::path dir = fs::path(TANKORA_DIFF_WORK_DIR) / (scenario.empty() ? "built-in" : fs::path(scenario).stem());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Windows paths of the run, as the Linux side sees them: C: is the prefix's drive_c,
// Z: the root.
fs::path UnixPath(std::string windowsPath) {
  std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
  if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    const std::string rest = windowsPath.substr(2);
    if (drive == 'c') return fs::path(TANKORA_WINEPREFIX) / "drive_c" / rest.substr(rest.starts_with('/') ? 1 : 0);
    if (drive == 'z') return rest;
  }
  return windowsPath;
}

// Wine's own diagnostics ("0024:fixme:..." or "wine: ...") are not the program's.
std::vector<std::string> ProgramErrors(const std::string& text) {
  static const std::regex wineLine(R"(^([0-9a-f]{4}:(fixme|err|warn|trace):|wine: ))");
  std::vector<std::string> lines;
  for (std::string& line : SplitLines(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!std::regex_search(line, wineLine)) lines.push_back(line);
  }
  return lines;
}

// Runs one host from the scenario folder, with the scenario given by its bare name
// (so both hosts print the same name), and collects what it left.
HostRun RunHost(const std::string& program, const std::string& scenario, const fs::path& out, const std::string& tracePath,
            bool windows) {
  std::string command = "cd " + ShellQuote(TANKORA_SCENARIO_DIR) + " && ";
  if (windows) {
    command += "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + ShellQuote(TANKORA_WINEPREFIX) +
               " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' " + ShellQuote(TANKORA_WINE) + " ";
  }
  command += ShellQuote(program);
  if (!scenario.empty()) command += " " + ShellQuote(scenario);
  command += " --trace " + ShellQuote(tracePath);
  command += " >" + ShellQuote((out / "timeline.txt").string()) + " 2>" + ShellQuote((out / "errors.txt").string());

  HostRun run;
  run.exitCode = RunCommand(command).exitCode;
  std::vector<std::string> timeline = SplitLines(ReadFile(out / "timeline.txt").value_or(""));
  for (std::string& line : timeline) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(FolderLine)) {
      const std::string folder = line.substr(std::string(FolderLine).size());
      run.pluginDir = windows ? UnixPath(folder) : fs::path(folder);
      line = FolderLine + std::string("(the plug-in folder)");
    }
  }
  run.timeline = std::move(timeline);
  run.errors = ProgramErrors(ReadFile(out / "errors.txt").value_or(""));
  run.trace = SplitLines(ReadFile(windows ? UnixPath(tracePath) : fs::path(tracePath)).value_or(""));
  if (!run.pluginDir.empty()) run.settings = ReadFile(run.pluginDir / "DrelinTankora.ini");
  return run;
}

// The hosts keep their temporary plug-in folders; a scenario's own folder stays.
void RemoveTemporaryFolder(const fs::path& dir) {
  if (!dir.empty() && dir.filename().string().starts_with("tankora-sim-")) {
    std::error_code error;
    fs::remove_all(dir, error);
  }
}

bool SameSettings(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return IniMeaning(*a) == IniMeaning(*b);
}

std::vector<std::string> Scenarios() {
  std::vector<std::string> names = {""};  // the built-in scenario
  std::vector<std::string> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(TANKORA_SCENARIO_DIR, error))
    if (entry.path().extension() == ".json") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  names.insert(names.end(), files.begin(), files.end());
  return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  if (info.param.empty()) return "built_in";
  std::string name = fs::path(info.param).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class WindowsScenario : public testing::TestWithParam<std::string> {};

TEST_P(WindowsScenario, LinuxAndWindowsHostsSeeTheSameRun) {
  const std::string& scenario = GetParam();
  const fs::path work = WorkDir(scenario);
  fs::create_directories(work / "linux");
  fs::create_directories(work / "windows");
  const HostRun linuxRun = RunHost(TANKORA_LINUX_SIM, scenario, work / "linux", (work / "linux.trace").string(), false);
  const HostRun windowsRun = RunHost(std::string(TANKORA_WINDOWS_BUILD_DIR) + "/tankora-sim.exe", scenario,
                                 work / "windows", "Z:" + (work / "windows.trace").string(), true);
  RemoveTemporaryFolder(linuxRun.pluginDir);
  RemoveTemporaryFolder(windowsRun.pluginDir);
  SCOPED_TRACE("outputs in " + work.string());

  EXPECT_EQ(linuxRun.exitCode, windowsRun.exitCode);
  const auto exact = [](const std::string& a, const std::string& b) { return a == b; };
  const LineDiff timeline = DiffLines(linuxRun.timeline, windowsRun.timeline, exact);
  EXPECT_EQ(timeline.differing, 0u) << "timelines differ:\n" << timeline.report;
  const LineDiff errors = DiffLines(linuxRun.errors, windowsRun.errors, exact);
  EXPECT_EQ(errors.differing, 0u) << "error output differs:\n" << errors.report;

  ASSERT_FALSE(linuxRun.trace.empty()) << "the Linux host wrote no trace";
  size_t settingsTextDiffers = 0;
  const auto sameRecord = [&](const std::string& a, const std::string& b) {
    if (a == b) return true;
    nlohmann::json ja = nlohmann::json::parse(a, nullptr, false);
    nlohmann::json jb = nlohmann::json::parse(b, nullptr, false);
    if (ja.is_discarded() || jb.is_discarded() || !ja.contains("snapshot") || !jb.contains("snapshot")) return false;
    const nlohmann::json sa = ja["settings"], sb = jb["settings"];
    ja.erase("settings");
    jb.erase("settings");
    const auto text = [](const nlohmann::json& j) {
      return j.is_string() ? std::optional<std::string>(j.get<std::string>()) : std::nullopt;
    };
    if (ja != jb || !SameSettings(text(sa), text(sb))) return false;
    ++settingsTextDiffers;
    return true;
  };
  const LineDiff trace = DiffLines(linuxRun.trace, windowsRun.trace, sameRecord);
  EXPECT_EQ(trace.differing, 0u) << "traces differ (" << linuxRun.trace.size() << " records):\n" << trace.report;

  EXPECT_TRUE(SameSettings(linuxRun.settings, windowsRun.settings))
      << "the settings files left behind mean different things:\n--- linux\n"
      << linuxRun.settings.value_or("(none)") << "\n--- windows\n"
      << windowsRun.settings.value_or("(none)");
  if (settingsTextDiffers > 0 || linuxRun.settings != windowsRun.settings)
    std::cout << "known difference: the settings file's text differs, its meaning is the same\n";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WindowsScenario, testing::ValuesIn(Scenarios()), TestName);

}  // namespace

TEST(IniMeaning, SectionsKeysAndValuesInOrder) {
  const std::string unix = "[GENERAL]\nisActive=1;\nmenuKey = 11\n\n[BAR]\n";
  const std::string windows = "[GENERAL]\r\nisActive = 1;\r\nmenuKey=11\r\n[BAR]\r\n";
  EXPECT_EQ(IniMeaning(unix), IniMeaning(windows));
  EXPECT_NE(IniMeaning("[A]\nx=1\ny=2\n"), IniMeaning("[A]\ny=2\nx=1\n"));
  EXPECT_NE(IniMeaning("[A]\nx=1\n"), IniMeaning("[B]\nx=1\n"));
  EXPECT_NE(IniMeaning("[A]\nx=1\n[B]\n"), IniMeaning("[A]\nx=1\n"));
}
