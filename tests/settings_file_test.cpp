// The settings file through the headless host: what a fresh plug-in reads from the
// file beside it, what a save leaves in the file, and what the player is told when
// a save fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "config/settings.h"
#include "config/settings_file.h"
#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "stations/station_table.h"

namespace {

namespace fs = std::filesystem;

// Starts the Tankora plug-in beside the given settings file (none: no file) and runs
// its first frame, in which the script loads everything.
std::unique_ptr<sim::Sim> StartWith(std::optional<std::string> ini, const std::string& pluginDir = {}) {
  // Config and blipName are globals that the first frame fills, so tests read them directly once
  // this returns. The caller keeps the returned Sim for as long as it saves or reads the settings
  // file.
  sim::Scenario scenario;
  scenario.ini = std::move(ini);
  scenario.pluginDir = pluginDir;
  auto s = std::make_unique<sim::Sim>(scenario);
  s->RunFrames(1);
  EXPECT_FALSE(s->Error()) << *s->Error();
  return s;
}

// The pointer to member lets a table row name the setting it checks. Only int32_t settings fit;
// texts are checked in tests of their own.
struct ReadCase {
  const char* file;
  int32_t Settings::*field;
  int32_t expected;
};

// A value out of range gives the default and is not moved to the nearest limit: barH=101 gives 28,
// not 100. Reading stops at the first character that is no digit, so "5 text" is 5. The case of
// section and key names, blanks around them and quotes around the value do not matter.
TEST(SettingsLoad, IntegersAreReadWithinTheirRangeOrGiveTheDefault) {
  const ReadCase cases[] = {
      {"[GENERAL]\r\nmenuKey=5;\r\n", &Settings::menuKey, 5},
      {"[GENERAL]\r\nmenuKey=5 text\r\n", &Settings::menuKey, 5},
      {"[GENERAL]\r\nmenuKey=F5\r\n", &Settings::menuKey, 11},  // reads 0, out of range
      {"[GENERAL]\r\nmenuKey=13\r\n", &Settings::menuKey, 11},
      {"[GENERAL]\r\nmenuKey=0\r\n", &Settings::menuKey, 11},
      {"[GENERAL]\r\nmenuKey=\r\n", &Settings::menuKey, 11},
      {"[general]\n  MENUKEY  =  \"7\"  \n", &Settings::menuKey, 7},
      {"[GENERAL]\r\ngasPrice=-12\r\n", &Settings::gasPrice, -12},
      {"[GENERAL]\r\ngasPrice=-13\r\n", &Settings::gasPrice, 12},
      {"[GENERAL]\r\nfuelTime=-3\r\n", &Settings::fuelTime, -3},
      {"[GENERAL]\r\nfuelTime=-4\r\n", &Settings::fuelTime, 8},
      {"[BAR]\r\nbarH=100\r\n", &Settings::barH, 100},
      {"[BAR]\r\nbarH=101\r\n", &Settings::barH, 28},
      {"[BAR]\r\nbarNormR=256\r\n", &Settings::barNormR, 200},
      {"[BAR]\r\nbarCritB=0\r\n", &Settings::barCritB, 0},
      {"[BAR]\r\nmenuKey=5\r\n", &Settings::menuKey, 11},  // in the wrong section
  };
  for (const ReadCase& c : cases) {
    // Each row starts a new plug-in, so Config is loaded again from that row's file alone.
    auto s = StartWith(c.file);
    // Member access binds tighter than .*, so this reads Config.*(c.field).
    EXPECT_EQ(Config.*c.field, c.expected) << c.file;
  }
}

// The integers given here that a save would write all differ from their defaults, so a key that
// was not read shows up as a wrong value. fuelTime, barW and the second jerry can text are left
// out on purpose, to take theirs.
TEST(SettingsLoad, EveryKeyIsReadFromItsSectionAndOnlyMissingOnesTakeTheirDefault) {
  auto s = StartWith(
      "[GENERAL]\r\nisActive=0;\r\nmenuKey=2;\r\nshowRoute=0;\r\nshowBlips=2;\r\nrealisticRefuel=0;\r\n"
      "refuelOnInput=2;\r\npayForFuel=0;\r\ngasPrice=-1;\r\nlowFuelAudio=0;\r\nlowFuelAudioInterval=12;\r\n"
      "lowFuelNote=1;\r\nrepairAndRefuel=1;\r\n"
      "[NOTIFICATIONS]\r\nnoteFull=a\r\nnoteRefuel=b\r\nnoteRefuelInput1=c\r\nnoteRefuelInput2=d\r\nnoteCrit=e\r\n"
      "noteEmpty=f\r\nnoteBlip=g\r\nnoteJerryCan1=h\r\n"
      "[BAR]\r\nisBarDisplayed=0;\r\nisDataShared=0;\r\nbarX=100;\r\nbarY=500;\r\nbarH=40;\r\n"
      "barNormR=1\r\nbarNormG=2\r\nbarNormB=3\r\nbarCritR=4\r\nbarCritG=5\r\nbarCritB=6\r\n");
  const Settings& c = Config;
  EXPECT_EQ(c.isActive, 0);
  EXPECT_EQ(c.menuKey, 2);
  EXPECT_EQ(c.fuelTime, 8);  // missing
  EXPECT_EQ(c.showRoute, 0);
  EXPECT_EQ(c.showBlips, 2);
  EXPECT_EQ(c.realisticRefuel, 0);
  EXPECT_EQ(c.refuelOnInput, 2);
  EXPECT_EQ(c.payForFuel, 0);
  EXPECT_EQ(c.gasPrice, -1);
  EXPECT_EQ(c.lowFuelAudio, 0);
  EXPECT_EQ(c.lowFuelAudioInterval, 12);
  EXPECT_EQ(c.lowFuelNote, 1);
  EXPECT_EQ(c.repairAndRefuel, 1);
  EXPECT_EQ(c.isBarDisplayed, 0);
  EXPECT_EQ(c.isDataShared, 0);
  EXPECT_EQ(c.barX, 100);
  EXPECT_EQ(c.barY, 500);
  EXPECT_EQ(c.barW, 140);  // missing
  EXPECT_EQ(c.barH, 40);
  // The six colour parts have different values, so two keys swapped in the loader would be
  // noticed.
  EXPECT_EQ((std::array{c.barNormR, c.barNormG, c.barNormB, c.barCritR, c.barCritG, c.barCritB}),
            (std::array{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(c.noteFull, "a");
  EXPECT_EQ(c.noteRefuel, "b");
  // The two halves are joined around the control's token with a space on either side. Each half
  // has its own key and its own default, as the jerry can text below shows.
  EXPECT_EQ(c.refuelHelpText, "c ~INPUT_VEH_HANDBRAKE~ d");
  EXPECT_EQ(c.noteCrit, "e");
  EXPECT_EQ(c.noteEmpty, "f");
  EXPECT_EQ(blipName, "g");
  EXPECT_EQ(c.jerryCanHelpText, "h ~INPUT_CONTEXT~ to refuel with jerry can.");  // second half missing
  // Position and width are thousandths of the screen, so barX=100 gives 0.1. The height is divided
  // by 2000: barH=40 gives 0.02, and the default 28 gives 0.014.
  EXPECT_FLOAT_EQ(c.barLeft, 0.1f);
  EXPECT_FLOAT_EQ(c.barCentreY, 0.5f);
  EXPECT_FLOAT_EQ(c.barWidth, 0.14f);
  EXPECT_FLOAT_EQ(c.barHeight, 0.02f);
}

TEST(SettingsLoad, NoFileGivesTheDefaults) {
  // nullopt means that no file exists at all, which is not the same as an empty one.
  auto s = StartWith(std::nullopt);
  EXPECT_EQ(Config.menuKey, 11);
  EXPECT_EQ(Config.gasPrice, 12);
  EXPECT_EQ(Config.refuelHelpText, "Press ~INPUT_VEH_HANDBRAKE~ to refuel.");
  EXPECT_EQ(Config.jerryCanHelpText, "Hold ~INPUT_CONTEXT~ to refuel with jerry can.");
  EXPECT_EQ(blipName, "Gas Station");
  EXPECT_FLOAT_EQ(Config.barLeft, 0.015f);
  EXPECT_FLOAT_EQ(Config.barCentreY, 0.99f);
  EXPECT_FLOAT_EQ(Config.barWidth, 0.14f);
  EXPECT_FLOAT_EQ(Config.barHeight, 0.014f);
  EXPECT_FALSE(s->SettingsBytes());  // loading writes nothing
}

TEST(SettingsLoad, TextsAreCutEmptiedAndUnquotedAsRead) {
  const std::string seventy = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*";
  // Guards the literal: the cut checked below needs a text longer than 63 characters.
  ASSERT_EQ(seventy.size(), 70u);
  auto s = StartWith("[NOTIFICATIONS]\r\nnoteFull=" + seventy + "\r\nnoteRefuelInput1=\r\nnoteBlip = \"Fuel  \" \r\n");
  EXPECT_EQ(Config.noteFull, seventy.substr(0, 63));
  // A text key that is present but empty stays empty, unlike an empty integer, which gives the
  // default. The joining space is still added, so the help text starts with a blank.
  EXPECT_EQ(Config.refuelHelpText, " ~INPUT_VEH_HANDBRAKE~ to refuel.");
  // Quotes keep the blanks inside them, while those around the equals sign and after the closing
  // quote are dropped.
  EXPECT_EQ(blipName, "Fuel  ");
}

TEST(SettingsSave, IntoAMissingFileWritesExactlyTheTwoSections) {
  auto s = StartWith(std::nullopt);
  ASSERT_TRUE(SaveSettings());
  // The note texts and the bar colours are not among the saved keys, so a file made by a save has
  // neither. Each value ends in a semicolon and each line in CR LF.
  EXPECT_EQ(s->SettingsBytes(),
            "[GENERAL]\r\nisActive=1;\r\nmenuKey=11;\r\nfuelTime=8;\r\nshowRoute=1;\r\nshowBlips=1;\r\n"
            "realisticRefuel=1;\r\nrefuelOnInput=0;\r\npayForFuel=1;\r\ngasPrice=12;\r\nlowFuelAudio=1;\r\n"
            "lowFuelAudioInterval=3;\r\nlowFuelNote=0;\r\nrepairAndRefuel=0;\r\n"
            "[BAR]\r\nisBarDisplayed=1;\r\nisDataShared=1;\r\nbarX=15;\r\nbarY=990;\r\nbarW=140;\r\nbarH=28;\r\n");
}

TEST(SettingsSave, ChangesOnlyTheSavedKeysAndKeepsEveryOtherByte) {
  auto s = StartWith(
      "; Tankora settings\n"
      "\n"
      "[GENERAL]\n"
      "isActive=1\n"
      "menuKey = 5 ; F5\n"
      "fuelTime=8;\n"
      "oldKey=7\n"
      "; about the bar\n"
      "\n"
      "[BAR]\n"
      "barH=500\n"
      "barNormR=300\n"
      "barCritG = 40\n"
      "\n"
      "[NOTIFICATIONS]\n"
      "noteFull=\"Tank full.\"\n"
      "noteRefuelInput1=\n"
      "\n"
      "[STATIONS]\n"
      "coords00=1.0 2.0 3.0\n");
  // Both values in the file are out of range, so the defaults are loaded. This is why the save
  // below writes barH=28. barNormR=300 stays in the file, because colours are not saved.
  EXPECT_EQ(Config.barH, 28);
  EXPECT_EQ(Config.barNormR, 200);
  Config.menuKey = 3;  // as the menu would
  ASSERT_TRUE(SaveSettings());
  // A saved key that is already there keeps its line, its spacing and its line end; what follows
  // the old value is replaced, so "menuKey = 5 ; F5" becomes "menuKey = 3;". Missing keys go in
  // after the last key line of their section, before any comment or blank line that follows, and
  // end in CR LF even in a file that uses LF.
  EXPECT_EQ(s->SettingsBytes(),
            "; Tankora settings\n"
            "\n"
            "[GENERAL]\n"
            "isActive=1;\n"
            "menuKey = 3;\n"
            "fuelTime=8;\n"
            "oldKey=7\n"
            "showRoute=1;\r\nshowBlips=1;\r\nrealisticRefuel=1;\r\nrefuelOnInput=0;\r\npayForFuel=1;\r\n"
            "gasPrice=12;\r\nlowFuelAudio=1;\r\nlowFuelAudioInterval=3;\r\nlowFuelNote=0;\r\nrepairAndRefuel=0;\r\n"
            "; about the bar\n"
            "\n"
            "[BAR]\n"
            "barH=28;\n"
            "barNormR=300\n"
            "barCritG = 40\n"
            "isBarDisplayed=1;\r\nisDataShared=1;\r\nbarX=15;\r\nbarY=990;\r\nbarW=140;\r\n"
            "\n"
            "[NOTIFICATIONS]\n"
            "noteFull=\"Tank full.\"\n"
            "noteRefuelInput1=\n"
            "\n"
            "[STATIONS]\n"
            "coords00=1.0 2.0 3.0\n");
}

TEST(SettingsFilePath, IsBesideThePluginHoweverLongItsPath) {
  // The process id keeps test runs that go on at the same time out of each other's folder.
  // Anything an earlier run left under that name is removed first.
  const fs::path top = fs::path(::testing::TempDir()) / ("settings_file_test_long_path_" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::path dir = top;
  // Three names of 120 characters make more than 360 bytes in total, while each stays below the
  // usual limit of 255 for a single name.
  for (char c : {'a', 'b', 'c'}) dir /= std::string(120, c);  // well over 260 bytes
  auto s = StartWith("[GENERAL]\r\nmenuKey=3\r\n", dir.string());
  EXPECT_EQ(Config.menuKey, 3);
  EXPECT_EQ(SettingsFilePath(), (s->PluginDir() / SettingsFileName).generic_string());
  Config.menuKey = 4;
  ASSERT_TRUE(SaveSettings());
  // value_or turns a missing file into an ordinary failed check. The line breaks on both sides
  // make sure that the whole line matches.
  EXPECT_NE(s->SettingsBytes().value_or("").find("\nmenuKey=4;\r\n"), std::string::npos);
  // The Sim has to go before its folder is deleted, since it still works in there.
  s.reset();
  fs::remove_all(top);
}

TEST(SettingsFilePath, IsBesideThePluginWhateverItsName) {
  // The names vary in extension, dots, blanks and case, so a path made by swapping a fixed ending
  // would fail. Only the folder of the plug-in may count.
  for (const char* name : {"Tankora.asi", "tankora-1.0.asi", "Fuel Mod (old).ASI", "noextension"}) {
    SCOPED_TRACE(name);
    sim::Scenario scenario;
    scenario.ini = "[GENERAL]\r\nmenuKey=6\r\n";
    scenario.pluginFile = name;
    sim::Sim s(scenario);
    s.RunFrames(1);
    ASSERT_FALSE(s.Error()) << *s.Error();
    EXPECT_EQ(Config.menuKey, 6);
    EXPECT_EQ(SettingsFilePath(), (s.PluginDir() / SettingsFileName).generic_string());
  }
}

TEST(SettingsSave, AFailedSaveIsToldOncePerSaveAndTheValuesStayInMemory) {
  sim::Sim s(sim::Scenario{}, fuel_test::ProbeOptions());
  // This makes the settings path itself a folder with something in it, so it can neither be opened
  // as a file nor be replaced by one.
  fs::create_directories(s.SettingsPath() / "in the way");  // a folder where the file should be
  // Both start as true, so the checks below also fail if the script function never runs.
  bool results[2] = {true, true};
  fuel_test::OnScript(s, [&] {
    LoadAll();
    Config.menuKey = 4;
    results[0] = SaveSettings();
    results[1] = SaveSettings();
  });
  EXPECT_FALSE(results[0]);
  EXPECT_FALSE(results[1]);
  // A failed save does not put the old value back: 4 stays, although the default is 11.
  EXPECT_EQ(Config.menuKey, 4);

  // Two saves, two notifications; the second replaces the first in its own slot.
  const auto texts = s.Calls("AddTextComponentString");
  // The counts are asserted before the lists are indexed below.
  ASSERT_EQ(texts.size(), 2u);
  for (const auto& call : texts) EXPECT_EQ(call["args"][0], "Settings could not be saved to DrelinTankora.ini.");
  const auto posted = s.Calls("DrawNotification");
  const auto removed = s.Calls("RemoveNotification");
  ASSERT_EQ(posted.size(), 2u);
  ASSERT_EQ(removed.size(), 1u);
  // The handle the first notification returned is the one taken away. The first save had nothing
  // to remove, hence two posts but one removal.
  EXPECT_EQ(removed[0]["args"][0], posted[0]["ret"]);
  // The plug-in must remember the newer handle, or a third save would try to remove the wrong
  // note.
  EXPECT_EQ(settingsNoteHandle, posted[1]["ret"].get<int32_t>());
  const auto shown = s.Snapshot()["notifications"];
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["text"], "Settings could not be saved to DrelinTankora.ini.");
  // The failed saves must leave what stood in the way untouched.
  EXPECT_TRUE(fs::is_directory(s.SettingsPath() / "in the way"));
}

}  // namespace
