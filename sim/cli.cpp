// tankora-sim's command line.
#include "cli.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "pictures.h"
#include "settings_check.h"
#include "sim.h"

namespace sim {

int RunCli(int argc, char** argv) {
  CLI::App app{
      "tankora-sim: the headless host. Loads the Tankora plug-in, runs a scenario against a model of the game\n"
      "and prints what a player would notice. Without SCENARIO it runs the built-in scenario (a short drive)."};
  std::string scenarioPath;
  std::string tracePath;
  bool quiet = false;
  app.add_option("SCENARIO", scenarioPath, "scenario file (JSON); default: the built-in scenario")->type_name("FILE");
  app.add_option("--trace", tracePath, "write the trace to FILE (JSON lines)")->type_name("FILE");
  std::string picturesDir;
  app.add_option("--screenshots", picturesDir,
                 "write the pictures of screenshot and map steps into DIR; default: the trace's folder, else the "
                 "current one")
      ->type_name("DIR");
  app.add_flag("-q,--quiet", quiet, "do not print the timeline");

  std::string iniPath;
  std::string saveOut;
  CLI::App* settings = app.add_subcommand(
      "settings", "check a settings file: every setting with the value the plug-in uses and where it came from");
  settings->add_option("--ini", iniPath, "the settings file (DrelinTankora.ini); default: none, the built-in values")
      ->type_name("FILE");
  settings->add_option("--save", saveOut, "also write the file as the plug-in saves it to OUT")->type_name("OUT");

  app.footer(std::string("\n") + ScenarioHelpText() +
             "\nTrace (--trace FILE): one JSON object per line for every game operation the plug-in calls:\n"
             "  {\"t\": tick count, \"f\": frame, \"op\": name, \"args\": [decoded], \"ret\": result}\n"
             "  (floats as numbers, texts as strings, hashes as \"0x...\" texts, out-arguments as the values\n"
             "  written), and for each snapshot step {\"snapshot\": label, \"t\": ..., \"player\", \"vehicles\",\n"
             "  \"cash\", \"blips\", \"notifications\", \"helpText\", \"subtitle\", \"settings\"}.\n"
             "\nExit status: 0 success, 1 game-operation error or plug-in fault, 2 bad scenario or command line.\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  if (settings->parsed()) return RunSettingsCheck(iniPath, saveOut, std::cout);

  if (!picturesDir.empty() && !PicturesAvailable()) {
    std::cerr << "tankora-sim: --screenshots: this build of tankora-sim draws no pictures (the Linux build does)\n";
    return 2;
  }
  try {
    Scenario scenario = scenarioPath.empty() ? ParseScenarioText(DefaultScenarioText(), "built-in scenario")
                                             : LoadScenarioFile(scenarioPath);
    SimOptions options;
    options.timelineOut = quiet ? nullptr : &std::cout;
    options.traceFile = tracePath;
    options.picturesDir = picturesDir;
    options.keepTrace = false;
    options.keepPluginDir = true;
    Sim sim(scenario, options);
    if (!quiet) {
      std::cout << "scenario: " << scenario.source;
      if (!scenario.description.empty()) std::cout << " - " << scenario.description;
      std::cout << "\nplug-in folder: " << sim.PluginDir().string() << "\n";
    }
    sim.Run();
    sim.Unload();
    if (sim.Error()) {
      std::cerr << "tankora-sim: error: " << *sim.Error() << "\n";
      return 1;
    }
    return 0;
  } catch (const ScenarioError& e) {
    std::cerr << "tankora-sim: bad scenario: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tankora-sim: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace sim
