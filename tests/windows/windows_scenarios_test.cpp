// The differential test: every scenario (and the built-in one) runs in the Linux host
// with the plug-in linked in, and under Wine in the Windows host against the real
// Tankora.asi. Both runs must show the same thing: exit status, the timeline, the
// error output, the trace operation by operation and the settings file left behind;
// and each must show what the scenario's "expect" says.
//
// What may differ, and only that:
// - the "plug-in folder:" and "plug-in log:" lines of the timeline, a Linux temporary
//   folder against a Windows one, and in Tankora.log the settings file's path and where
//   the entity pool's instruction lies in the game program (another program);
// - why a picture step drew nothing: the Linux host draws none without --screenshots,
//   the Windows host none at all;
// - the settings file's text (in snapshots and at the end). Wine's private-profile
//   calls rewrite the whole file on a write (CR LF line ends, no blanks around "=" or
//   inside "[ ]", comment lines moved), where our Linux implementation changes only the
//   line it writes; there the two files must mean the same (sections, keys and values,
//   in order);
// - where Wine reads a settings file otherwise than Windows (WineDifferences, named
//   there): Windows is the truth, as players run the real calls, so the Windows host
//   under Wine gets the scenario's file rewritten as Windows reads the original, and
//   the two runs must then be the same as above. The settings checker gets the
//   rewritten file on both hosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "differential.h"
#include "platform/profile_text.h"
#include "pe_tools.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* FolderLine = "plug-in folder: ";
constexpr const char* LogLine = "plug-in log: ";
constexpr const char* LogSettingsLine = "Settings file: ";
constexpr const char* LogPoolLine = "Entity pool: found at ";
// tankora-sim's exit status when a run did not show what its scenario's "expect" says.
constexpr int UnmetExpectationsStatus = 3;

struct HostRun {
  int exitCode = -1;
  std::vector<std::string> timeline;  // standard output
  std::vector<std::string> errors;    // standard error
  std::vector<std::string> trace;
  fs::path pluginDir;
  std::optional<std::string> settings;  // the settings file at the end
  std::vector<std::string> log;          // Tankora.log, its settings path left out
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
// Lines end in CR LF under Windows' text-mode output.
std::vector<std::string> ProgramErrors(const std::string& text) {
  static const std::regex wineLine(R"(^([0-9a-f]{4}:(fixme|err|warn|trace):|wine: ))");
  std::vector<std::string> lines;
  for (std::string& line : SplitLines(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!std::regex_search(line, wineLine)) lines.push_back(line);
  }
  return lines;
}

// A scenario's settings text, when it has one in the encoding Wine may read otherwise.
std::optional<std::string> RewritableIni(const nlohmann::ordered_json& doc) {
  if (!doc.is_object() || !doc.contains("ini") || !doc["ini"].is_string()) return std::nullopt;
  if (doc.contains("iniEncoding") && doc["iniEncoding"] != "utf-8") return std::nullopt;
  return doc["ini"].get<std::string>();
}

// Runs one host on a copy of the scenario in its own folder, given by its bare name (so
// both hosts print the same name). A scenario's own plug-in folder becomes one inside
// that folder, so the two runs never share a settings file. The Windows host gets the
// settings file as Windows reads it (see WineDifferences).
HostRun RunHost(const std::string& program, const std::string& scenario, const fs::path& out, const std::string& tracePath,
            bool windows) {
  if (!scenario.empty()) {
    const std::string text = ReadFile(fs::path(TANKORA_SCENARIO_DIR) / scenario).value_or("");
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text, nullptr, false);
    std::ofstream copy(out / scenario, std::ios::binary);
    bool isChanged = false;
    if (doc.is_object() && doc.contains("pluginDir")) {
      doc["pluginDir"] = "plugin";
      isChanged = true;
    }
    if (const auto ini = RewritableIni(doc); windows && ini) {
      std::vector<std::string> names;
      doc["ini"] = AsWindowsReadsIt(*ini, &names);
      for (const std::string& name : names) std::cout << "known difference: Wine differs from Windows in " << name << "\n";
      isChanged = isChanged || !names.empty();
    }
    if (isChanged) {
      copy << doc.dump(2);
    } else {
      copy << text;
    }
  }
  // In a subshell: RunCommand sends the standard error of the whole line to its output.
  std::string command = "(cd " + ShellQuote(out.string()) + " && ";
  if (windows) command += WineCommand();
  command += ShellQuote(program);
  if (!scenario.empty()) command += " " + ShellQuote(scenario);
  command += " --keep --trace " + ShellQuote(tracePath);
  command += " >" + ShellQuote((out / "timeline.txt").string()) + " 2>" + ShellQuote((out / "errors.txt").string()) + ")";

  HostRun run;
  run.exitCode = RunCommand(command).exitCode;
  std::vector<std::string> timeline = SplitLines(ReadFile(out / "timeline.txt").value_or(""));
  for (std::string& line : timeline) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(FolderLine)) {
      const std::string folder = line.substr(std::string(FolderLine).size());
      run.pluginDir = windows ? UnixPath(folder) : fs::path(folder);
      if (run.pluginDir.is_relative()) run.pluginDir = out / run.pluginDir;
      line = FolderLine + std::string("(the plug-in folder)");
    }
    if (line.starts_with(LogLine)) line = LogLine + std::string("(the plug-in folder)/Tankora.log");
    static const std::regex notDrawn(R"(^(\[[^\]]*\] > (screenshot|map|chart) "[^"]*": not drawn|pictures: .*, none drawn) \(.*\)$)");
    line = std::regex_replace(line, notDrawn, "$1 (the host's reason)");
  }
  run.timeline = std::move(timeline);
  run.errors = ProgramErrors(ReadFile(out / "errors.txt").value_or(""));
  run.trace = SplitLines(ReadFile(windows ? UnixPath(tracePath) : fs::path(tracePath)).value_or(""));
  if (!run.pluginDir.empty()) {
    run.settings = ReadFile(run.pluginDir / "DrelinTankora.ini");
    for (std::string& line : SplitLines(ReadFile(run.pluginDir / "Tankora.log").value_or(""))) {
      if (line.starts_with(LogSettingsLine)) line = LogSettingsLine + std::string("(the settings file)");
      if (line.starts_with(LogPoolLine)) line = LogPoolLine + std::string("(an offset in the game program)");
      run.log.push_back(std::move(line));
    }
  }
  return run;
}

// The hosts keep their temporary plug-in folders (--keep); a scenario's own folder stays.
void RemoveTemporaryFolder(const fs::path& dir) {
  if (!dir.empty() && dir.filename().string().starts_with("tankora-sim-")) {
    std::error_code error;
    fs::remove_all(dir, error);
  }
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
  // Each host checks what the scenario must show; the message names each unmet line.
  for (const HostRun* run : {&linuxRun, &windowsRun}) {
    std::string errors;
    for (const std::string& line : run->errors) errors += line + "\n";
    EXPECT_NE(run->exitCode, UnmetExpectationsStatus)
        << (run == &linuxRun ? "the Linux host" : "the Windows host under Wine") << ":\n" << errors;
  }
  const auto exact = [](const std::string& a, const std::string& b) { return a == b; };
  const LineDiff timeline = DiffLines(linuxRun.timeline, windowsRun.timeline, exact);
  EXPECT_EQ(timeline.differing, 0u) << "timelines differ:\n" << timeline.report;
  const LineDiff errors = DiffLines(linuxRun.errors, windowsRun.errors, exact);
  EXPECT_EQ(errors.differing, 0u) << "error output differs:\n" << errors.report;
  EXPECT_FALSE(linuxRun.log.empty()) << "the Linux plug-in wrote no Tankora.log";
  const LineDiff log = DiffLines(linuxRun.log, windowsRun.log, exact);
  EXPECT_EQ(log.differing, 0u) << "the logs differ:\n" << log.report;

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

  const LineDiff settings =
      DiffLines(IniMeaningLines(linuxRun.settings.value_or("(no file)")),
                IniMeaningLines(windowsRun.settings.value_or("(no file)")), exact);
  EXPECT_TRUE(SameSettings(linuxRun.settings, windowsRun.settings))
      << "the settings files left behind mean different things:\n" << settings.report;
  if (settingsTextDiffers > 0 || linuxRun.settings != windowsRun.settings)
    std::cout << "known difference: the settings file's text differs, its meaning is the same\n";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WindowsScenario, testing::ValuesIn(Scenarios()), TestName);

// The settings checker on both hosts: the plug-in's code reading a scenario's settings
// file through our Linux private-profile implementation and through the Windows calls.
// Scenarios without a settings file give the check of the built-in values; the
// release's default settings file, as the Linux host writes it, is checked too.
constexpr const char* DefaultSettingsFile = "--default-ini";

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> names = {"", DefaultSettingsFile};
  for (const std::string& scenario : Scenarios()) {
    if (scenario.empty()) continue;
    const nlohmann::json doc =
        nlohmann::json::parse(ReadFile(fs::path(TANKORA_SCENARIO_DIR) / scenario).value_or(""), nullptr, false);
    if (doc.is_object() && doc.contains("ini") && doc["ini"].is_string()) names.push_back(scenario);
  }
  return names;
}

// The settings file of a scenario as the checker reads it: its bytes in the scenario's
// encoding, rewritten as Windows reads it, and read-only when the scenario says so.
void WriteCheckedFile(const nlohmann::ordered_json& doc, const fs::path& path) {
  std::string text = doc["ini"].get<std::string>();
  if (RewritableIni(doc)) text = AsWindowsReadsIt(text);
  const std::string encoding = doc.contains("iniEncoding") ? doc["iniEncoding"].get<std::string>() : "utf-8";
  std::ofstream(path, std::ios::binary) << IniFileBytes(text, encoding);
  if (doc.value("iniReadOnly", false)) MakeReadOnly(path);
}

struct CheckRun {
  int exitCode = -1;
  std::vector<std::string> report;
  std::optional<std::string> saved;
};

CheckRun RunSettingsCheck(const std::string& program, const fs::path& work, bool withFile, bool windows) {
  const std::string side = windows ? "windows" : "linux";
  const fs::path saved = work / (side + "-saved.ini");
  const fs::path output = work / (side + "-check.txt");
  std::string command = "cd " + ShellQuote(work.string()) + " && ";
  if (windows) command += WineCommand();
  command += ShellQuote(program) + " settings";
  if (withFile) command += " --ini DrelinTankora.ini";
  command += " --save " + side + "-saved.ini >" + ShellQuote(output.string()) + " 2>&1";
  CheckRun run;
  run.exitCode = RunCommand(command).exitCode;
  run.report = ProgramErrors(ReadFile(output).value_or(""));
  run.saved = ReadFile(saved);
  return run;
}

class WindowsSettingsCheck : public testing::TestWithParam<std::string> {};

TEST_P(WindowsSettingsCheck, LinuxAndWindowsReadTheFileAlike) {
  const std::string& scenario = GetParam();
  const fs::path work = WorkDir("settings-" + (scenario.empty() ? std::string("none") : scenario));
  bool isReadOnly = false;
  if (scenario == DefaultSettingsFile) {
    ASSERT_EQ(RunCommand(ShellQuote(TANKORA_LINUX_SIM) + " settings --default-ini " +
                         ShellQuote((work / "DrelinTankora.ini").string()) + " >/dev/null")
                  .exitCode,
              0);
  } else if (!scenario.empty()) {
    const auto doc = nlohmann::ordered_json::parse(*ReadFile(fs::path(TANKORA_SCENARIO_DIR) / scenario));
    WriteCheckedFile(doc, work / "DrelinTankora.ini");
    isReadOnly = doc.value("iniReadOnly", false);
  }
  const CheckRun linuxRun = RunSettingsCheck(TANKORA_LINUX_SIM, work, !scenario.empty(), false);
  const CheckRun windowsRun =
      RunSettingsCheck(std::string(TANKORA_WINDOWS_BUILD_DIR) + "/tankora-sim.exe", work, !scenario.empty(), true);
  SCOPED_TRACE("outputs in " + work.string());

  // The plug-in cannot save a read-only file.
  EXPECT_EQ(linuxRun.exitCode, isReadOnly ? 1 : 0);
  EXPECT_EQ(linuxRun.exitCode, windowsRun.exitCode);
  const LineDiff report = DiffLines(linuxRun.report, windowsRun.report, [](const std::string& a, const std::string& b) {
    return a == b || (a.starts_with("Saved as") && b.starts_with("Saved as"));
  });
  EXPECT_EQ(report.differing, 0u) << "the checker's reports differ:\n" << report.report;
  if (isReadOnly) {
    EXPECT_FALSE(linuxRun.saved || windowsRun.saved) << "a checker saved over a read-only file";
    return;
  }
  ASSERT_TRUE(linuxRun.saved && windowsRun.saved) << "a checker did not save the file";
  const LineDiff saved = DiffLines(IniMeaningLines(*linuxRun.saved), IniMeaningLines(*windowsRun.saved),
                                  [](const std::string& a, const std::string& b) { return a == b; });
  EXPECT_EQ(saved.differing, 0u) << "the saved files mean different things:\n" << saved.report;
  EXPECT_EQ(ProfileEncodingOf(*linuxRun.saved), ProfileEncodingOf(*windowsRun.saved)) << "saved in other encodings";
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, WindowsSettingsCheck, testing::ValuesIn(SettingsFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           if (info.param == DefaultSettingsFile) return std::string("default_file");
                           return info.param.empty() ? std::string("no_file") : TestName(info);
                         });

// The soak on both hosts: the same random play from a seed, with the same invariants
// over the plug-in's records, gives the same report. Seed 7 once broke at its first
// frame under Wine, seed 1 on a host fault.
TEST(WindowsSoak, PlaysAsOnLinux) {
  const fs::path work = WorkDir("soak");
  for (const char* args : {"soak --seed 7 --hours 0.01", "soak --seed 1 --hours 0.3"}) {
    SCOPED_TRACE(args);
    const CommandResult linuxRun = RunCommand(ShellQuote(TANKORA_LINUX_SIM) + " " + args + " 2>&1");
    const CommandResult windowsRun =
        RunCommand("cd " + ShellQuote(work.string()) + " && " + WineCommand() +
                   ShellQuote(std::string(TANKORA_WINDOWS_BUILD_DIR) + "/tankora-sim.exe") + " " + args + " 2>&1");
    EXPECT_EQ(linuxRun.exitCode, 0) << linuxRun.output;
    EXPECT_EQ(windowsRun.exitCode, 0) << windowsRun.output;
    const auto exact = [](const std::string& a, const std::string& b) { return a == b; };
    const LineDiff report = DiffLines(SplitLines(linuxRun.output), ProgramErrors(windowsRun.output), exact);
    EXPECT_EQ(report.differing, 0u) << "the soaks' reports differ:\n" << report.report;
  }
}

}  // namespace

TEST(WineDifferences, RewriteOnlyWhatWineReadsOtherwise) {
  std::vector<std::string> names;
  EXPECT_EQ(AsWindowsReadsIt("[GENERAL]\r\nk=1\r\n", &names), "[GENERAL]\r\nk=1\r\n");
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(AsWindowsReadsIt("\xEF\xBB\xBF[A] ; see [x]\r\n ; k=1\r[B]]\nk=2", &names),
            "#\r\n\xEF\xBB\xBF[A] ; see [x]\r\n\r[B]\nk=2");
  EXPECT_EQ(names.size(), 3u);
  // A section without a name, however its header is written, after the first rewrite.
  names.clear();
  using namespace std::string_literals;
  EXPECT_EQ(AsWindowsReadsIt("[A]\r\nx=1\r\n[]\r\nk=2\r\n [ \0z] \n[]x]\rk=3\r\n[ B ]\r\n"s, &names),
            "[A]\r\nx=1\r\n[]]\r\nk=2\r\n[]]\n[]]\rk=3\r\n[ B ]\r\n");
  EXPECT_EQ(names.size(), 2u);
  // Read alike, saved otherwise: no rewrite.
  names.clear();
  EXPECT_EQ(AsWindowsReadsIt("[A]\r\nk=a \0b\r\n"s, &names), "[A]\r\nk=a \0b\r\n"s);
  EXPECT_EQ(names.size(), 1u);
  EXPECT_TRUE(IsSavedOtherwiseByWine("[A]\r\nk \0=1\r\n"s));
  // A section header too, in a UTF-16 file as in any other.
  EXPECT_TRUE(IsSavedOtherwiseByWine("[general \0]\r\nk=1\r\n"s));
  EXPECT_TRUE(IsSavedOtherwiseByWine(IniText(ProfileEncodeUtf16("[general \0]\r\nk=1\r\n"s, ProfileEncoding::Utf16Le))));
  EXPECT_FALSE(IsSavedOtherwiseByWine("[A]\r\nk=a\0 b\r\n; c \0\r\n"s));
}

TEST(IniMeaning, SectionsKeysAndValuesInOrder) {
  const std::string unix = "[GENERAL]\nisActive=1;\nmenuKey = 11\n\n[BAR]\n";
  const std::string windows = "[GENERAL]\r\nisActive = 1;\r\nmenuKey=11\r\n[BAR]\r\n";
  EXPECT_EQ(IniMeaning(unix), IniMeaning(windows));
  EXPECT_NE(IniMeaning("[A]\nx=1\ny=2\n"), IniMeaning("[A]\ny=2\nx=1\n"));
  EXPECT_NE(IniMeaning("[A]\nx=1\n"), IniMeaning("[B]\nx=1\n"));
  EXPECT_NE(IniMeaning("[A]\nx=1\n[B]\n"), IniMeaning("[A]\nx=1\n"));
  // A CR alone ends a line; comments are no part of the meaning.
  EXPECT_EQ(IniMeaning("[A] ; a\rx=1\r[ B ]\r\n; y=2\n"), IniMeaning("[A]\r\nx=1\r\n[B]\r\n"));
  // As Windows reads them: a name ends at the first ']', a byte-order mark spoils the
  // first line, a UTF-16 file means its text.
  EXPECT_EQ(IniMeaning("[A] [x]\nk=1\n"), IniMeaning("[A]\nk=1\n"));
  EXPECT_EQ(IniMeaning("\xEF\xBB\xBF[A]\nk=1\n"), IniMeaning("k=1\n"));
  EXPECT_EQ(IniMeaning(std::string("[A\0x]\nk\0y=1\0z\n", 14)), IniMeaning("[A]\nk=1\n"));
  // Every blank of the profile rules trims; '#' lines are comments too.
  EXPECT_EQ(IniMeaning("[\vA\x1A]\n#c=1\n\fk=\v1\x1A\n"), IniMeaning("[A]\nk=1\n"));
  EXPECT_EQ(IniMeaning(ProfileEncodeUtf16("[A]\r\nk=\u00e9\r\n", ProfileEncoding::Utf16Be)), IniMeaning("[A]\nk=\u00e9\n"));
}

// A session recorded by the real Tankora.asi under Wine, the Windows host playing the
// game, replays without divergence in the Linux host and in the Windows host, and both
// replays tell the same timeline.
TEST(WindowsSessionRecord, RecordedUnderWineReplaysOnLinuxAndUnderWine) {
  const fs::path work = WorkDir("session_record_replayed");
  fs::create_directories(work / "windows");
  const std::string windowsSim = std::string(TANKORA_WINDOWS_BUILD_DIR) + "/tankora-sim.exe";
  const HostRun recorded =
      RunHost(windowsSim, "session_record.json", work / "windows", "Z:" + (work / "windows.trace").string(), true);
  SCOPED_TRACE("outputs in " + work.string());
  ASSERT_EQ(recorded.exitCode, 0);
  const fs::path record = work / "TankoraRecord-001.tkr";
  std::error_code error;
  fs::copy_file(recorded.pluginDir / "TankoraRecord-001.tkr", record, error);
  RemoveTemporaryFolder(recorded.pluginDir);
  ASSERT_FALSE(error) << "no record beside Tankora.asi: " << error.message();

  const CommandResult onLinux = RunCommand("cd " + ShellQuote(work.string()) + " && " + ShellQuote(TANKORA_LINUX_SIM) +
                                           " replay TankoraRecord-001.tkr");
  EXPECT_EQ(onLinux.exitCode, 0) << onLinux.output;
  EXPECT_NE(onLinux.output.find("replay: no divergence"), std::string::npos) << onLinux.output;
  const CommandResult underWine = RunCommand("cd " + ShellQuote(work.string()) + " && " + WineCommand() +
                                             ShellQuote(windowsSim) + " replay TankoraRecord-001.tkr");
  EXPECT_EQ(underWine.exitCode, 0) << underWine.output;
  std::vector<std::string> linuxLines = SplitLines(onLinux.output);
  std::vector<std::string> wineLines = ProgramErrors(underWine.output);
  const auto exact = [](const std::string& a, const std::string& b) { return a == b; };
  const LineDiff replays = DiffLines(linuxLines, wineLines, exact);
  EXPECT_EQ(replays.differing, 0u) << "the replays differ:\n" << replays.report;
}
