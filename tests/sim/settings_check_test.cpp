// The settings checker (tankora-sim settings): what it says of a file, what its
// --save writes, and how it refuses files it cannot use.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/profile_text.h"
#include "settings_check/scratch_folder.h"
#include "settings_check/settings_check.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Runs the settings checker inside the test process on small files written to a folder of its own,
// and compares exit status, report and error text with what is expected. A test writes its input
// with Write and hands the path to Check, which stores both output streams in out and err. Each
// Check replaces these two, so whatever concerns one run must be asserted before the next. The
// report's wording, column widths and line numbers are part of the expectations. The signal test
// works differently: it forks a child and looks at what that child leaves in the temporary folder.
class SettingsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_files::FreshFolder("settings_check_test");
  }
  // Removing the tree does not follow symbolic links, so the looping links one test creates go
  // like plain entries. The read-only file goes too, as deleting needs write permission on the
  // folder, not on the file.
  void TearDown() override { fs::remove_all(dir); }

  // Gives back the full path, so a call can stand directly inside Check. The text may hold NUL
  // bytes, since its length travels with the string.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = (dir / name).string();
    test_files::WriteBytes(path, text);
    return path;
  }
  static std::string Read(const std::string& path) { return test_files::ReadBytes(path); }
  int Check(const std::string& ini, const std::string& save = {}, bool strict = false) {
    std::ostringstream o, e;
    // The braces fill the options by position: file to check, file to save, strict. The first two
    // are both strings, so swapping them would still compile.
    const int result = RunSettingsCheck({ini, save, strict}, o, e);
    out = o.str();
    err = e.str();
    return result;
  }

  fs::path dir;
  std::string out;
  std::string err;
};

TEST_F(SettingsCheck, TellsWhereEveryValueCameFromAndWhatIsNeverRead) {
  const std::string ini = Write("in.ini",
                                "stray=1\r\n"
                                "[GENERAL]\r\n"
                                "isActive=0;\r\n"
                                "menuKey=F5\r\n"
                                "fuelTime\r\n"
                                "gasPrice=5 dollars\r\n"
                                "payForFuel=\r\n"
                                "barX=5\r\n"
                                "isActive=1\r\n"
                                "showRoute=true\r\n"
                                "lowFuelAudio = 1 ; on\r\n"
                                "[BAR]\r\n"
                                "barNormR=300\r\n"
                                "[NOTIFICATIONS]\r\n"
                                "noteFull=" + std::string(70, 'x') + "\r\n"
                                "noteRefuelInput1=\r\n"
                                "noteEmpty=Tank empty ; yay\r\n"
                                "[STATIONS]\r\n"
                                "coords07=1 2 3\r\n"
                                "coords100=1\r\n"
                                "[general]\r\n"
                                "barY=1\r\n"
                                "[EXTRA]\r\n");
  // Without --strict the findings are only reported, and the status stays 0.
  ASSERT_EQ(Check(ini), 0) << out;
  const char* expected[] = {
      "  isActive              0        file\n",
      "  menuKey               11       default: out of range 1 to 12 (file: \"F5\", read as 0)\n",
      "  fuelTime              8        default: key missing\n",
      "  gasPrice              5        file (\"5 dollars\" read as 5)\n",
      "  payForFuel            1        default: empty value\n",
      "  barNormR              200      default: out of range 0 to 255 (file: \"300\", read as 300); read only\n",
      "  noteRefuelInput1      \"\"  file: empty\n",
      "  noteCrit              \"Your fuel level is low!\"  default: key missing\n",
      "  refuelHelpText       \" ~INPUT_VEH_HANDBRAKE~ to refuel.\"\n",
      "  fuel price           2.7 dollars per litre\n",
      "  noteEmpty             \"Tank empty ; yay\"  file\n",
      "  line 8: \"barX\" in [GENERAL] is not a key the plug-in knows (it belongs in [BAR])\n",
      "  line 20: \"coords100\" in [STATIONS] is not a key the plug-in knows\n",
      // A repeated section hides no problem inside it.
      "  line 22: \"barY\" in [general] is not a key the plug-in knows (it belongs in [BAR])\n",
      "  line 23: section \"EXTRA\" is not a section the plug-in reads\n",
      "  line 1: \"stray\" stands before any section and is never read\n",
      "  line 4: \"menuKey\" in [GENERAL] = \"F5\" reads as 0, outside 1 to 12; the default 11 is used\n",
      "  line 5: \"fuelTime\" in [GENERAL] has no '='; it reads as missing\n",
      "  line 6: \"gasPrice\" in [GENERAL] = \"5 dollars\" reads as 5\n",
      "  line 7: \"payForFuel\" in [GENERAL] is empty; the default 1 is used\n",
      "  line 9: \"isActive\" in [GENERAL] repeats an earlier line of the key; only the first is read\n",
      "  line 10: \"showRoute\" in [GENERAL] = \"true\" reads as 0\n",
      "  line 13: \"barNormR\" in [BAR] = \"300\" reads as 300, outside 0 to 255; the default 200 is used\n",
      "  line 15: \"noteFull\" in [NOTIFICATIONS] is 70 bytes long; only the first 63 are read\n",
      "  line 17: \"noteEmpty\" in [NOTIFICATIONS] reads as \"Tank empty ; yay\": a ';' after a value starts no "
      "comment, the text keeps it\n",
      "  line 21: section \"general\" repeats an earlier section; none of its keys are read\n",
  };
  for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
  // Written as read: a plain number, with a ';' or a comment after it.
  EXPECT_EQ(out.find("\"isActive\" in [GENERAL] ="), std::string::npos) << out;
  // Here a blank stands before the ';' and a word after it, and the value still counts as read as
  // written.
  EXPECT_EQ(out.find("\"lowFuelAudio\" in"), std::string::npos) << out;

  // The file holds 70 x's, and the table must show the 63 that are read.
  const std::string cut = "  noteFull              \"" + std::string(63, 'x') + "\"  file\n";
  EXPECT_NE(out.find(cut), std::string::npos) << out;
  // A station key is no unknown key; the station report says how it loads.
  EXPECT_NE(out.find("  coords07=\"1 2 3\": station 7 at (1, 1, 1)\n"), std::string::npos) << out;
  // --strict makes the findings fail the check; a file read as written passes, its
  // comments of both kinds included.
  EXPECT_EQ(Check(ini, "", true), 1);
  EXPECT_NE(err.find("tankora-sim: error: --strict: 16 lines"), std::string::npos) << err;
  EXPECT_EQ(Check(Write("clean.ini", "# mine\r\n[GENERAL]\r\n; menuKey=3\r\n  # menuKey=4\r\nmenuKey=5 ; F5\r\n"
                                     "[BAR]\r\nbarX=3;\r\n"), "", true), 0) << out;
}

TEST_F(SettingsCheck, SaveWritesTheFileAsThePluginLeavesIt) {
  const std::string original = "; mine\n[GENERAL]\nmenuKey=3\n\n[BAR]\nbarH=500\nbarCritR=1\n";
  // The input ends its lines with a bare LF, which makes the added lines, ending in CR LF, stand
  // out in the saved file.
  const std::string ini = Write("in.ini", original);
  const std::string saved = (dir / "out.ini").string();
  ASSERT_EQ(Check(ini, saved), 0) << out;
  EXPECT_EQ(Read(ini), original);  // the input is left alone
  // Keys already in the file keep their place and line ending: menuKey gains a ';' and barH=500
  // comes back as 28. Missing keys are added at the end of their section, before the blank line
  // that separates it from the next. barCritR stays exactly as written, without a ';'.
  EXPECT_EQ(Read(saved),
            "; mine\n[GENERAL]\nmenuKey=3;\n"
            "isActive=1;\r\nfuelTime=8;\r\nshowRoute=1;\r\nshowBlips=1;\r\nrealisticRefuel=1;\r\nrefuelOnInput=0;\r\n"
            "payForFuel=1;\r\ngasPrice=12;\r\nlowFuelAudio=1;\r\nlowFuelAudioInterval=3;\r\nlowFuelNote=0;\r\n"
            "repairAndRefuel=0;\r\n"
            "\n[BAR]\nbarH=28;\nbarCritR=1\n"
            "isBarDisplayed=1;\r\nisDataShared=1;\r\nbarX=15;\r\nbarY=990;\r\nbarW=140;\r\n");
}

TEST_F(SettingsCheck, WithoutAFileShowsTheDefaultsAndSavesTheTwoSections) {
  const std::string saved = (dir / "out.ini").string();
  // An empty path means no settings file at all, so every value in the report is a default.
  ASSERT_EQ(Check("", saved), 0) << out;
  EXPECT_NE(out.find("  menuKey               11       default\n"), std::string::npos) << out;
  // Figures as the settings write them, not the single-precision products' last digits.
  EXPECT_NE(out.find("left 0.015, centre y 0.99, width 0.14, height 0.014\n"), std::string::npos) << out;
  // The search starts behind the first line break, so the report's first line may contain the
  // word.
  EXPECT_EQ(out.find("file", out.find('\n')), std::string::npos) << out;  // no value from a file
  // The 24 characters are the header with its line end, 11, and the first key with its line end,
  // 13. The new file therefore starts with the section, with no blank line before it.
  EXPECT_EQ(Read(saved).substr(0, 24), "[GENERAL]\r\nisActive=1;\r\n");
}

// Files as Notepad saves them: "Unicode" is named and read, "UTF-8 with BOM" is
// warned about in words a player understands.
TEST_F(SettingsCheck, NamesTheFilesEncodingAndWarnsOfAByteOrderMark) {
  const std::string unicode = Write(
      "unicode.ini", ProfileEncodeUtf16("[GENERAL]\r\nmenuKey=5\r\n[NOTIFICATIONS]\r\nnoteEmpty=R\u00e9servoir\r\n",
                                        ProfileEncoding::Utf16Le));
  ASSERT_EQ(Check(unicode), 0) << err;
  EXPECT_NE(out.find("unicode.ini, UTF-16 LE (Notepad's \"Unicode\")"), std::string::npos) << out;
  EXPECT_NE(out.find("  menuKey               5        file\n"), std::string::npos) << out;
  // The accented letter is shown as E9, its single byte in Windows-1252, and not as the two bytes
  // C3 A9 it has in UTF-8.
  EXPECT_NE(out.find("  noteEmpty             \"R\\xE9servoir\"  file\n"), std::string::npos) << out;
  // Being UTF-16 is not a finding in itself.
  EXPECT_NE(out.find("Lines not read as written\n  none\n"), std::string::npos) << out;

  // Windows loses the marked file's first line: a header's section, or a key; a
  // comment or a blank line costs nothing, as in the file the release ships.
  const std::pair<std::string, std::string> marked[] = {
      {"[GENERAL]\r\nmenuKey=5\r\n",
       "  line 1: Windows reads the file's byte-order mark as part of the header \"[GENERAL]\", which is lost: the keys "
       "under it, up to the next section, are never read; save it as UTF-8 without BOM, or as ANSI\n"
       "  line 2: \"menuKey\" stands before any section and is never read\n"},
      {"menuKey = 5\r\n[GENERAL]\r\n",
       "  line 1: Windows reads the file's byte-order mark as part of the key \"menuKey\", which stands before any "
       "section and is never read; save it as UTF-8 without BOM, or as ANSI\n"},
      {"; Tankora settings\r\n[GENERAL]\r\nmenuKey=5\r\n", "Lines not read as written\n  none\n"},
      {"\r\n[GENERAL]\r\nmenuKey=5\r\n", "Lines not read as written\n  none\n"},
  };
  for (const auto& [text, expected] : marked) {
    // The three bytes are the UTF-8 byte-order mark, put in front of each text.
    ASSERT_EQ(Check(Write("bom.ini", "\xEF\xBB\xBF" + text)), 0) << err;
    EXPECT_NE(out.find(expected), std::string::npos) << text << "\n" << out;
  }
  ASSERT_EQ(Check(Write("bom.ini", "\xEF\xBB\xBF[GENERAL]\r\nmenuKey=5\r\n")), 0) << err;
  // The value table has to agree with the warning: the header is lost, so menuKey=5 counts as
  // missing and the default 11 applies.
  EXPECT_NE(out.find("  menuKey               11       default: key missing\n"), std::string::npos) << out;
}

TEST_F(SettingsCheck, RefusesWhatItCannotUse) {
  struct Case {
    std::string ini;
    std::string save;
    const char* message;
    int status;  // 2: the command line names a file it cannot use; 1: the check failed
  };
  fs::create_directories(dir / "folder.ini");
  const std::string readOnly = Write("read-only.ini", "[GENERAL]\r\nmenuKey=5\r\n");
  // This replaces the permissions as a whole and leaves no write bit, so the file can still be
  // read but the save has to fail.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Each link points at the other, so opening either one ends in the system's error for too many
  // links. A link may be created before its target exists, which is why the first call works.
  fs::create_symlink(dir / "loop2.ini", dir / "loop1.ini");
  fs::create_symlink(dir / "loop1.ini", dir / "loop2.ini");
  const Case cases[] = {
      {(dir / "loop1.ini").string(), "", "cannot be read: Too many levels of symbolic links", 2},
      {(dir / "missing.ini").string(), "", "does not exist", 2},
      {(dir / "folder.ini").string(), "", "is a folder, not a file", 2},
      {Write("ok.ini", "[GENERAL]\r\n"), (dir / "no such folder" / "out.ini").string(), "cannot write", 1},
      {readOnly, (dir / "out.ini").string(), "the plug-in could not save its settings file (it is read-only)", 1},
  };
  for (const Case& c : cases) {
    // This call also fills err, which the next two checks read.
    EXPECT_EQ(Check(c.ini, c.save), c.status) << c.ini;
    EXPECT_TRUE(err.starts_with("tankora-sim: error: ")) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// A file that is no settings file at all (a program, a picture, a scenario, any text
// without a section or key of the plug-in's) is refused in one line that says why.
// Blank or comment-only files are settings files with every default.
TEST_F(SettingsCheck, RefusesAFileThatIsNoSettingsFileInOneLine) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes. Without it the first text would end at its first NUL and be
  // only three bytes long.
  const std::pair<std::string, const char*> cases[] = {
      {"MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0"s, "is not a settings file: it is a program (binary content), not text"},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "is not a settings file: it holds binary content"},
      {R"({"steps": [{"wait": 100}]})", "is not a settings file: it is JSON (a scenario for tankora-sim?), not INI text"},
      {"[\n  1, 2\n]\n", "is not a settings file: it is JSON"},
      {"Dear modder,\r\nplease read me.\r\n", "is not a settings file: it has no section ([GENERAL], [BAR]"},
  };
  for (const auto& [bytes, message] : cases) {
    EXPECT_EQ(Check(Write("dropped.ini", bytes)), 2) << bytes;
    // A refused file gets no partial report; everything said about it is the one line in err.
    EXPECT_EQ(out, "") << bytes;
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // One known section or key is enough to be accepted. "fuelTime=3" passes although it stands
  // before any section, "[Bar]" passes in different case, and the last text passes as UTF-16.
  for (const std::string& settings : {""s, "; comments only\r\n"s, "fuelTime=3\r\n"s, "[STATIONS]\r\n"s,
                                      "[Bar]\r\n"s, ProfileEncodeUtf16("[GENERAL]\r\n", ProfileEncoding::Utf16Le)})
    EXPECT_EQ(Check(Write("settings.ini", settings)), 0) << settings << err;
}

// A misspelt key or section gets the nearest of the plug-in's names, with its section
// when it belongs in another.
TEST_F(SettingsCheck, SuggestsTheNearestNameForAMisspeltKeyOrSection) {
  // The cases differ in how near the name is: "fuleTime" has two letters swapped, "barx" differs
  // from barX only in case and so counts as known but misplaced, and "zzz" resembles nothing and
  // gets no suggestion.
  ASSERT_EQ(Check(Write("in.ini", "[GENERAL]\r\nfuleTime=3\r\nbarx=1\r\nzzz=1\r\n[GENRAL]\r\n[BAR]\r\nlowFulNote=1\r\n")), 0);
  for (const char* line : {
           "line 2: \"fuleTime\" in [GENERAL] is not a key the plug-in knows (did you mean \"fuelTime\"?)\n",
           "line 3: \"barx\" in [GENERAL] is not a key the plug-in knows (it belongs in [BAR])\n",
           "line 4: \"zzz\" in [GENERAL] is not a key the plug-in knows\n",
           "line 5: section \"GENRAL\" is not a section the plug-in reads (did you mean [GENERAL]?)\n",
           "line 7: \"lowFulNote\" in [BAR] is not a key the plug-in knows (did you mean \"lowFuelNote\" in [GENERAL]?)\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST_F(SettingsCheck, ShowsTextsAsTheGameGetsThem) {
  using namespace std::string_literals;
  // The s suffix is needed here as well, or the text would stop at the NUL after "Tank" and lose
  // the lines behind it.
  const std::string text =
      "[NOTIFICATIONS]\r\nnoteEmpty=Tank\0 dry\r\nnoteFull=a\tb\r\n\x01k=1\r\n[STATIONS]\r\ncoords07=(1|2|3)\x1F\r\n"s;
  ASSERT_EQ(Check(Write("in.ini", text)), 0) << out;
  // The cast matters where char is signed: a byte from 0x80 up would be negative and wrongly count
  // as a control character.
  for (const char c : out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << out;
  EXPECT_NE(out.find("  noteFull              \"a\\x09b\"  file\n"), std::string::npos) << out;
  EXPECT_NE(out.find("line 4: \"\\x01k\" in [NOTIFICATIONS] is not a key the plug-in knows"), std::string::npos) << out;
  EXPECT_NE(out.find("coords07=\"(1|2|3)\\x1F\""), std::string::npos) << out;
  EXPECT_NE(out.find("  noteEmpty             \"Tank\"  file\n"), std::string::npos) << out;
  EXPECT_NE(out.find("line 2: \"noteEmpty\" in [NOTIFICATIONS] holds a NUL byte; only the 4 bytes before it are read"),
            std::string::npos)
      << out;
}

TEST_F(SettingsCheck, AStopSignalRemovesTheCopyAndItsFolder) {
  // The process id keeps the folders of other test runs out of the count. It is taken before the
  // fork, so parent and child use the same prefix.
  const std::string prefix = "tankora-check-signal-" + std::to_string(getpid());
  const auto folders = [&] {
    size_t n = 0;
    // Searching backwards from position 0 can match only at the start of the name, and each match
    // adds 1 to the count.
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      n += e.path().filename().string().rfind(prefix, 0) == 0;
    return n;
  };
  // The signal ends the process that receives it, so it has to be raised in a child and not in the
  // test program itself.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto* folder = new sim::ScratchFolder(prefix);  // never destroyed: the signal must do the work
    test_files::WriteBytes(folder->path() / "DrelinTankora.ini", std::string(1000, 'x'));
    // Called once the folder and its file exist, and given both paths, as the file has to go
    // before the folder can be removed.
    sim::RemoveOnStopSignals(folder->path(), folder->path() / "DrelinTankora.ini");
    raise(SIGTERM);
    // If the signal did not end the child, it would leave here without running the fixture's
    // clean-up or any further test, and the parent would see a normal exit.
    _exit(0);  // not reached
  }
  int status = 0;
  // The folders may be counted only after the child has ended; before that its clean-up could
  // still be under way.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child has to die of SIGTERM itself. A handler that cleaned up and then exited normally
  // would fail here, because the caller could not tell that the run was stopped.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(folders(), 0u);
}

}  // namespace

namespace {

// Each station entry as it loads, or why its index stays free and which creation
// will overwrite the line; entries that load otherwise than written are findings, and
// stations nearer each other than "Create Here" allows are warned of.
TEST_F(SettingsCheck, ExplainsEveryStationEntry) {
  const std::string ini = Write("in.ini",
                                "[STATIONS]\r\n"
                                "coords00=(  -70|    5|   29)\r\n"
                                "coords01=(1|2\r\n"
                                "coords03=(a|2|3)\r\n"
                                "coords04=(99999999999|1|2)\r\n"
                                "coords05=(150|250\r\n"
                                "coords06=(1e3|2|3)\r\n"
                                "coords07=(12.5|13|3)\r\n"
                                "coords08=(150;250;30)\r\n"
                                "coords09=(-60|20|29) ; the old pump\r\n"
                                "coords10=\r\n");
  ASSERT_EQ(Check(ini), 0);
  // One unbroken block, so order and totals count too. "(1|2" has 4 characters, one short of 5,
  // while "(150|250" is long enough and its missing z takes the value of y. Six entries load: 0,
  // 4, 5, 6, 7 and 9. The distances follow from the coordinates: stations 0 and 9 differ by 10 and
  // 15, which gives the root of 325, about 18.0; stations 6 and 7 differ by 11 and 11, the root of
  // 242, about 15.6.
  const std::string expected =
      "Stations [STATIONS]\n"
      "  coords00=\"(  -70|    5|   29)\": station 0 at (-70, 5, 29)\n"
      "  coords01=\"(1|2\": index 1 stays free: the entry is shorter than 5 characters; the next \"Create Here\" "
      "overwrites this line\n"
      "  coords03=\"(a|2|3)\": index 3 stays free: the entry has no digits where x should be; a \"Create Here\" "
      "that takes index 3 overwrites this line\n"
      "  coords04=\"(99999999999|1|2)\": station 4 at (2147483647 [saturated: the file's number is past the "
      "32-bit range], 1, 2)\n"
      "  coords05=\"(150|250\": station 5 at (150, 250, 250)\n"
      "  coords06=\"(1e3|2|3)\": station 6 at (1, 2, 3)\n"
      "  coords07=\"(12.5|13|3)\": station 7 at (12, 13, 3)\n"
      "  coords08=\"(150;250;30)\": index 8 stays free: the entry has no digits where y should be; a \"Create "
      "Here\" that takes index 8 overwrites this line\n"
      "  coords09=\"(-60|20|29) ; the old pump\": station 9 at (-60, 20, 29)\n"
      "  coords10=\"\": empty: index 10 is free; a \"Create Here\" that takes index 10 overwrites this line\n"
      "  6 stations load\n"
      "  warning: stations 0 and 9 are 18.0 m apart, closer than the 30 m \"Create Here\" keeps between stations\n"
      "  warning: stations 6 and 7 are 15.6 m apart, closer than the 30 m \"Create Here\" keeps between stations\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;

  // The texts that end at the ';' leave out the advice on how to write the entry, which the two
  // before them spell out in full.
  const char* findings[] = {
      "  line 3: \"coords01\" in [STATIONS] = \"(1|2\" cannot be read: its index stays free\n",
      "  line 5: \"coords04\" in [STATIONS] = \"(99999999999|1|2)\" loads as the station (2147483647, 1, 2), a number "
      "past the 32-bit range at its bound; write it as (x|y|z) in whole metres\n",
      "  line 6: \"coords05\" in [STATIONS] = \"(150|250\" loads as the station (150, 250, 250); write it as (x|y|z) in "
      "whole metres\n",
      "  line 7: \"coords06\" in [STATIONS] = \"(1e3|2|3)\" loads as the station (1, 2, 3);",
      "  line 8: \"coords07\" in [STATIONS] = \"(12.5|13|3)\" loads as the station (12, 13, 3);",
      "  line 9: \"coords08\" in [STATIONS] = \"(150;250;30)\" cannot be read: its index stays free\n",
  };
  for (const char* line : findings) EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
  // These three are no findings: padding blanks inside the brackets, a comment after the closing
  // bracket and an empty entry all count as read as written.
  EXPECT_EQ(out.find("\"coords00\" in"), std::string::npos) << out;
  EXPECT_EQ(out.find("\"coords09\" in"), std::string::npos) << out;
  EXPECT_EQ(out.find("\"coords10\" in"), std::string::npos) << out;
  EXPECT_EQ(Check(ini, "", true), 1);
  EXPECT_NE(err.find("--strict: 7 lines"), std::string::npos) << err;
}

}  // namespace
