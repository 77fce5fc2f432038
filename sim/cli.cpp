// tankora-sim's command line.
#include "cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "core/version.h"
#include "model/game_controls.h"
#include "model/game_reference.h"
#include "model/text_format.h"
#include "pictures/pictures.h"
#include "run/replay_scenario.h"
#include "run/sim.h"
#include "settings_check/default_ini.h"
#include "settings_check/dropped_files.h"
#include "settings_check/settings_check.h"
#include "soak/soak.h"

namespace sim {

namespace {

// Exit status 0 when every invariant held, 1 with the seed, frame and invariant that broke.
int RunSoakCommand(SoakOptions options, bool isRandomSeed) {
  // The seed is drawn here, before anything is printed, so the seed shown is the one the session
  // plays and a failed run can be repeated by passing it to --seed.
  if (isRandomSeed) options.seed = std::random_device{}();
  options.progress = &std::cout;
  // Only exactly 1.0 hours takes the singular; 0.5 and 2 both print "hours". std::endl flushes, so
  // the seed is already out if the process dies during the long run that follows.
  std::cout << "soak: seed " << options.seed << ", " << options.hours << " simulated hour" << (options.hours == 1.0 ? "" : "s")
            << std::endl;
  try {
    const SoakResult result = RunSoak(options);
    std::cout << "soak: " << SoakSummary(options.seed, result) << std::endl;
    // A broken invariant comes back as a value in the result, while an exception out of RunSoak
    // lands in the handler below. Both end in status 1, and the seed is printed on either path.
    if (result.failure) {
      std::cerr << "tankora-sim: soak failed: " << *result.failure << "\n";
      return 1;
    }
    std::cout << "soak: every invariant held" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "tankora-sim: soak, seed " << options.seed << ": " << e.what() << "\n";
    return 1;
  }
}

// The settings files dropped onto the batch file script, each checked in turn; the
// command line of its cmd.exe comes in TANKORA_DROPPED. Without a drop, --ini's file.
int CheckDroppedFiles(const std::string& script, const SettingsCheckOptions& check) {
  // getenv gives null when the variable is unset, which is treated like a command line in which
  // DroppedFiles finds no drop: files stays nullopt, and only then may --ini's file take its
  // place. A list that is present but empty does not fall back to --ini; it ends in status 2.
  const char* line = std::getenv("TANKORA_DROPPED");
  std::optional<std::vector<std::string>> files = line ? DroppedFiles(line, script) : std::nullopt;
  if (!files && !check.iniPath.empty()) files = std::vector<std::string>{check.iniPath};
  if (!files || files->empty()) {
    std::cerr << "tankora-sim: nothing to check: drop DrelinTankora.ini onto " << script << "\n";
    return 2;
  }
  // The worst status of all files is returned, not the last one: files that give 0, 2 and 1 in
  // turn end in 2. A bad file does not stop the ones after it from being checked.
  int status = 0;
  for (const std::string& file : *files) {
    std::cout << "== " << file << "\n";
    // Each file is checked with a copy of the options in which only the path is replaced, so what
    // was given on the command line applies to every dropped file.
    SettingsCheckOptions one = check;
    one.iniPath = file;
    status = std::max(status, RunSettingsCheck(one, std::cout, std::cerr));
    std::cout << std::endl;
  }
  return status;
}

// RunCli binds the replay options straight to these fields, so they are filled in while the
// command line is parsed. An empty scenarioOut means that no scenario is written.
struct ReplayCommand {
  std::string recordPath;
  std::string scenarioOut;
  std::string tracePath;
  bool quiet = false;
};

// Exit status 0 when the plug-in asked what the record holds to its end, 1 at the
// first divergence, 2 for a record that is refused.
int RunReplayCommand(const ReplayCommand& command) {
  SessionRecordFile record;
  Scenario scenario;
  try {
    // Both steps refuse by throwing RecordError, and both are done before the first line goes to
    // standard output, so a refused record leaves only the message on standard error.
    record = LoadSessionRecord(command.recordPath);
    scenario = ReplayScenario(record, command.recordPath);
  } catch (const RecordError& e) {
    std::cerr << "tankora-sim: cannot replay " << command.recordPath << ": " << e.what() << "\n";
    return 2;
  }
  std::cout << "record: " << command.recordPath << " - Tankora " << record.pluginVersion << ", game folder \""
            << record.folderName << "\", " << record.Frames() << " frames, written because "
            << RecordReasonText(record.reason) << (record.isFull ? " (full: the record stopped there)" : "") << "\n";
  if (!command.scenarioOut.empty()) {
    try {
      // The scenario is written first and then loaded back from disk with the result thrown away:
      // the load serves only to raise ScenarioError. When it does, the replay is not started, but
      // the file written stays where it is.
      WriteScenarioFromRecord(record, command.scenarioOut);
      std::cout << "scenario: written to " << command.scenarioOut << "\n";
      // A session the model cannot hold (a vehicle class it does not know) is told now.
      LoadScenarioFile(command.scenarioOut);
    } catch (const ScenarioError& e) {
      std::cerr << "tankora-sim: --scenario: the model cannot play the scenario written: " << e.what() << "\n";
      return 2;
    } catch (const std::exception& e) {
      std::cerr << "tankora-sim: --scenario: " << e.what() << "\n";
      return 2;
    }
  }
  try {
    SimOptions options;
    options.timelineOut = command.quiet ? nullptr : &std::cout;
    options.traceFile = command.tracePath;
    options.keepTrace = false;
    // The options carry a pointer to the local record, not a copy, so record has to outlive sim.
    // It does, being declared at the top of the function, outside this block.
    options.replay = &record;
    Sim sim(scenario, options);
    sim.Run();
    sim.Unload();
    // The error is asked for only after Unload, so one left by either the run or the unloading
    // gives status 1.
    if (sim.Error()) {
      std::cerr << "tankora-sim: " << *sim.Error() << "\n";
      return 1;
    }
    std::cout << "replay: no divergence in " << sim.Frame() << " frames\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "tankora-sim: error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

// Options are bound by reference to local variables, so nothing may read them before app.parse has
// returned. After it, the first match in the order settings, soak, replay takes over completely;
// without a subcommand the scenario run at the end follows, and the checks after that run decide
// the status by their order.
int RunCli(int argc, char** argv) {
  CLI::App app{
      "tankora-sim: the headless host. Loads the Tankora plug-in, runs a scenario against a model of the game\n"
      "and prints what a player would notice. Without SCENARIO it runs the built-in scenario (a short drive)."};
  // Command-line errors get the same "tankora-sim:" prefix as every other message, which the help
  // text promises and scripts can search for.
  app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
    return "tankora-sim: " + CLI::FailureMessage::simple(failed, e);
  });
  // Options are "--name" on every system: a Linux path under Wine ("/home/...") is a
  // path, not a Windows-style "/option".
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string("tankora-sim ") + TANKORA_VERSION_NUMBER);
  std::string scenarioPath;
  std::string tracePath;
  bool quiet = false;
  bool keep = false;
  app.add_option("SCENARIO", scenarioPath, "scenario file (JSON); default: the built-in scenario")->type_name("FILE");
  app.add_option("--trace", tracePath, "write the trace to FILE (JSON lines)")->type_name("FILE");
  std::string picturesDir;
  // This starts with a line break because it is appended to the descriptions of --screenshots and
  // --chart. It is empty when pictures can be drawn, so the help mentions the limit only where it
  // applies.
  const std::string noPictures = PicturesAvailable() ? "" : std::string("\n(") + NoPicturesReason + ")";
  app.add_option("--screenshots", picturesDir,
                 "draw the pictures of the screenshot, map and chart steps into DIR (made if missing); without\n"
                 "it they are not drawn" + noPictures)
      ->type_name("DIR");
  std::string chartPath;
  app.add_option("--chart", chartPath,
                 "at the end of the run (also one stopped by an error), draw its fuel chart into FILE (PNG):\n"
                 "each vehicle's litres and the cash over the seconds, with the moments that matter marked" +
                     noPictures)
      ->type_name("FILE");
  app.add_flag("-q,--quiet", quiet, "do not print the timeline");
  std::string timingPath;
  app.add_option("--timing", timingPath,
                 "write how long the plug-in's script took in its first frame (its load: settings file, stations,\n"
                 "markers), in wall-clock ms, to FILE as JSON: {\"firstFrameMs\": 1.23}")
      ->type_name("FILE");
  app.add_flag("--keep", keep,
               "keep the temporary plug-in folder (and the settings file in it) and print its path; without it the\n"
               "folder is removed at the end of the run. A scenario's own \"pluginDir\" is always kept");

  // One options object serves both the plain settings check and --dropped-on, which replaces only
  // its iniPath for each file.
  SettingsCheckOptions check;
  CLI::App* settings = app.add_subcommand(
      "settings", "check a settings file: every setting with the value the plug-in uses and where it came from");
  settings->add_option("--ini", check.iniPath, "the settings file (DrelinTankora.ini); default: none, the built-in values")
      ->type_name("FILE");
  settings->add_option("--save", check.saveOut, "also write the file as the plug-in saves it to OUT")->type_name("OUT");
  settings->add_flag("--strict", check.strict,
                     "exit with status 1 when any line of the file is not read as written (for modpack checks)");
  std::string defaultOut;
  settings->add_option("--default-ini", defaultOut, "write the commented default settings file to OUT and stop")
      ->type_name("OUT");

  std::string droppedOn;
  settings->add_option("--dropped-on", droppedOn,
                       "check the files dropped onto the batch file SCRIPT (check-settings.cmd of the modders' kit),\n"
                       "read from its cmd.exe command line in the environment variable TANKORA_DROPPED; without\n"
                       "a drop there, --ini's file")
      ->type_name("SCRIPT");

  SoakOptions soak;
  // A separate flag records whether --seed was given, because the number cannot tell: --seed 0 is
  // a valid choice and must not be swapped for a random one. The callback below runs only when the
  // option is present.
  bool isRandomSeed = true;
  CLI::App* soakCommand = app.add_subcommand(
      "soak", "play a long random session and check the plug-in's invariants after every frame");
  soakCommand->add_option("--seed", soak.seed, "the session's seed; default: a random one")
      ->each([&](const std::string&) { isRandomSeed = false; });
  // The range includes both ends, and a value outside it, such as -1 or 10001, is a parse error
  // that ends in status 2 before any session starts.
  soakCommand->add_option("--hours", soak.hours, "simulated hours, default 1")->check(CLI::Range(0.0, 10000.0));

  ReplayCommand replay;
  CLI::App* replayCommand = app.add_subcommand(
      "replay", "run the plug-in against a session record (TankoraRecord-NNN.tkr) a player sent: the first call\n"
                "where it asks something other than the record is told with both sides; else the session's timeline");
  // The file is required only once the replay subcommand is used; other command lines are not
  // refused for leaving it out.
  replayCommand->add_option("FILE", replay.recordPath, "the session record")->required()->type_name("FILE");
  replayCommand->add_option("--scenario", replay.scenarioOut,
                            "also write a scenario that plays the same session in the model game to OUT")
      ->type_name("OUT");
  replayCommand->add_option("--trace", replay.tracePath, "write the trace to FILE (JSON lines)")->type_name("FILE");
  replayCommand->add_flag("-q,--quiet", replay.quiet, "do not print the timeline");

  app.footer(std::string("\n") + ScenarioHelpText() + ControlsHelpText() + ReferenceHelpText() +
             "\nTrace (--trace FILE): one JSON object per line for every game operation the plug-in calls:\n"
             "  {\"t\": tick count, \"f\": frame, \"op\": name, \"args\": [decoded], \"ret\": result}\n"
             "  (floats as numbers, texts as strings, hashes as \"0x...\" texts, out-arguments as the values\n"
             "  written), and for each snapshot step {\"snapshot\": label, \"t\": ..., \"player\", \"vehicles\",\n"
             "  \"cash\", \"blips\", \"notifications\", \"helpText\", \"subtitle\", \"settings\"}.\n"
             "  The game takes any bytes: bytes of a text that are not UTF-8 (a Windows-1252 settings file, a\n"
             "  character cut at 63 bytes) are written as U+FFFD in the trace and as \\xNN in the timeline.\n"
             "\nExit status: 0 success; 1 an error inside the run (a game operation the game would refuse, a\n"
             "  plug-in fault, a step the world forbids such as entering while seated) or, for settings, a failed\n"
             "  save or a --strict finding; 2 a bad scenario or command line (a --trace file that cannot be\n"
             "  written, a missing --ini file); 3 the run did not show what the scenario's \"expect\" says\n"
             "  (each unmet entry is named). Every message starts with \"tankora-sim:\".\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version by exceptions as well. app.exit prints the text or the
    // message and returns 0 for those two; its own nonzero codes for real errors are all folded
    // into 2, the status documented for a bad command line.
    return app.exit(e) == 0 ? 0 : 2;
  }

  // The order of these tests is the precedence: --default-ini writes its file and stops even when
  // --ini or --dropped-on is given too, and --dropped-on goes before the plain check.
  if (settings->parsed() && !defaultOut.empty()) return WriteDefaultSettings(defaultOut, std::cout, std::cerr);
  if (settings->parsed() && !droppedOn.empty()) return CheckDroppedFiles(droppedOn, check);
  if (settings->parsed()) return RunSettingsCheck(check, std::cout, std::cerr);
  if (soakCommand->parsed()) return RunSoakCommand(soak, isRandomSeed);
  if (replayCommand->parsed()) return RunReplayCommand(replay);

  // Where pictures cannot be drawn, an explicit request for them is refused before the run begins
  // instead of after it. A scenario with picture steps but neither option still runs, and the
  // summary below tells that none were drawn.
  for (const auto& [option, value] : {std::pair{"--screenshots", &picturesDir}, std::pair{"--chart", &chartPath}}) {
    if (!value->empty() && !PicturesAvailable()) {
      std::cerr << "tankora-sim: " << option << ": " << NoPicturesReason << "\n";
      return 2;
    }
  }
  // This block covers loading, building the Sim, the run and the output after it. A ScenarioError
  // from any of these gives status 2; any other exception that reaches the end gives 1.
  try {
    Scenario scenario = scenarioPath.empty() ? ParseScenarioText(DefaultScenarioText(), "built-in scenario")
                                             : LoadScenarioFile(scenarioPath);
    // Append mode tests that the file can be written without emptying one that is already there,
    // though it creates a missing one. The temporary stream is closed again before Sim receives
    // the path.
    if (!tracePath.empty() && !std::ofstream(tracePath, std::ios::binary | std::ios::app)) {
      std::cerr << "tankora-sim: cannot write the trace file " << tracePath << "\n";
      return 2;
    }
    SimOptions options;
    options.timelineOut = quiet ? nullptr : &std::cout;
    options.traceFile = tracePath;
    options.picturesDir = picturesDir;
    options.keepTrace = false;
    options.keepPluginDir = keep;
    // Progress goes to standard error only when that is a terminal, so a log file or pipe does not
    // fill up with it.
    const bool isTerminal = StandardErrorIsTerminal();
    if (isTerminal) options.progressOut = &std::cerr;
    Sim sim(scenario, options);
    // This only chooses the wording below: the folder is called temporary when the scenario names
    // no pluginDir of its own and --keep was not given.
    const bool isRemoved = scenario.pluginDir.empty() && !keep;
    if (!quiet) {
      std::cout << "scenario: " << scenario.source;
      if (!scenario.description.empty()) std::cout << " - " << scenario.description;
      std::cout << "\n";
    }
    // --keep prints the path even together with --quiet, since a kept folder is of little use if
    // nobody is told where it is.
    if (!quiet || keep) {
      std::cout << "plug-in folder: " << sim.PluginDir().string()
                << (isRemoved ? " (removed at the end of the run; --keep keeps it)" : "") << "\n";
      std::cout << "plug-in log: " << (sim.PluginDir() / "Tankora.log").string() << "\n";
    }
    sim.Run();
    sim.Unload();
    // Ends the progress display with a line break, so that what follows on the terminal starts on
    // a fresh line.
    if (sim.ProgressShown()) std::cerr << "\n";
    // Three outcomes are told apart: pictures drawn, none because this system cannot draw them,
    // and none because no folder was named. A run with 3 picture steps and no --screenshots ends
    // in the last, with the hint on how to get them.
    if (!quiet && sim.PictureSteps() > 0) {
      const std::string steps = Counted(sim.PictureSteps(), "picture step", "picture steps");
      if (sim.PicturesDrawn() > 0)
        std::cout << "pictures: " << Counted(sim.PicturesDrawn(), "picture", "pictures") << " drawn into " << picturesDir
                  << "\n";
      else if (!PicturesAvailable())
        std::cout << "pictures: " << steps << ", none drawn (" << NoPicturesReason << ")\n";
      else
        std::cout << "pictures: " << steps << ", none drawn (--screenshots DIR draws them into DIR)\n";
    }
    if (isTerminal && !tracePath.empty()) {
      std::error_code error;
      // The overload with an error code does not throw, so a size that cannot be read merely drops
      // this line and leaves the run's status alone. Megabytes are decimal here: 3,200,000 bytes
      // are shown as 3.2 MB.
      const uintmax_t bytes = std::filesystem::file_size(tracePath, error);
      if (!error) std::cerr << "tankora-sim: trace: " << tracePath << ", " << Fixed(static_cast<double>(bytes) / 1e6, 1) << " MB\n";
    }
    if (!timingPath.empty()) {
      std::ofstream timing(timingPath, std::ios::binary);
      // The value -1 stands for a first frame that was never timed, so the file always holds a
      // number. The stream test after the write also catches a file that could not be opened,
      // because a failed open leaves the stream in its failed state.
      timing << nlohmann::json{{"firstFrameMs", sim.FirstFrameMs().value_or(-1.0)}}.dump() << "\n";
      if (!timing) {
        std::cerr << "tankora-sim: cannot write the timing file " << timingPath << "\n";
        return 2;
      }
    }
    // The chart is drawn before the run's error is looked at, so a run that stopped early still
    // gets one. WriteChart receives the bare file name as well: for "out/drive.png" that is
    // "drive".
    if (!chartPath.empty()) {
      try {
        sim.WriteChart(std::filesystem::path(chartPath).stem().string(), chartPath);
      } catch (const std::exception& e) {
        std::cerr << "tankora-sim: --chart: " << e.what() << "\n";
        // A failed chart decides the status only if the run itself went well. Otherwise control
        // goes on to the check below, so the run's own error is printed too.
        if (!sim.Error()) return 1;
      }
    }
    // The run's error comes before the expectations: a run that stopped early would probably miss
    // some of them for that reason alone, and the error is the more useful message.
    if (sim.Error()) {
      std::cerr << "tankora-sim: error: " << *sim.Error() << "\n";
      return 1;
    }
    if (const std::vector<std::string> unmet = UnmetExpectations(scenario.expect, sim.Timeline()); !unmet.empty()) {
      std::cerr << "tankora-sim: " << scenario.source << ": the run did not show what the scenario expects:\n";
      for (const std::string& line : unmet) std::cerr << "  " << line << "\n";
      return UnmetExpectationsStatus;
    }
    return 0;
  } catch (const ScenarioError& e) {
    std::cerr << "tankora-sim: bad scenario: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tankora-sim: error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace sim
