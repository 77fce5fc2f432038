// The default settings file of the release (tankora-sim settings --default-ini): the
// plug-in reads every default from it, the checker finds nothing not read as written,
// a save keeps its comments, and it reads well in a plain-text editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_file.h"
#include "run/sim.h"
#include "settings_check/default_ini.h"
#include "settings_check/settings_check.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The checker's line for a setting: "  key   value   origin".
std::string ReportLine(const std::string& report, const std::string& key) {
  for (const std::string& line : Lines(report)) {
    if (line.starts_with("  " + key + " ")) return line;
  }
  return "(no line for " + key + ")";
}

TEST(DefaultSettingsFile, EverySettingIsReadFromItAtItsDefaultAndNothingElseIsThere) {
  const fs::path dir = test_files::FreshFolder("default_ini_test");
  const std::string path = (dir / SettingsFileName).string();
  test_files::WriteBytes(path, DefaultSettingsText());
  std::ostringstream out;
  std::ostringstream err;
  SettingsCheckOptions check;
  check.iniPath = path;
  check.strict = true;
  ASSERT_EQ(RunSettingsCheck(check, out, err), 0) << out.str() << err.str();
  const std::string report = out.str();
  fs::remove_all(dir);

  for (const IntSettingRow& row : IntSettingRows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(Config.*row.field, row.defaultValue);
    const std::string line = ReportLine(report, row.key);
    EXPECT_TRUE(line.ends_with(row.saved ? "file" : "file; read only")) << line;
  }
  for (const TextSettingRow& row : TextSettingRows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(Config.*row.field, row.defaultValue);
    EXPECT_TRUE(ReportLine(report, row.key).ends_with("  file")) << ReportLine(report, row.key);
  }
  EXPECT_NE(report.find("Keys and sections unknown to the plug-in\n  none\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Lines not read as written\n  none\n"), std::string::npos) << report;
}

// What the menu changes is written in place; every other line, comments included,
// stays byte for byte.
TEST(DefaultSettingsFile, ASaveOverItKeepsEveryOtherLine) {
  const std::string text = DefaultSettingsText();
  sim::Scenario scenario;
  scenario.ini = text;
  sim::Sim s(scenario);
  s.RunFrames(1);
  ASSERT_FALSE(s.Error()) << *s.Error();
  Config.menuKey = 3;
  Config.gasPrice = -12;
  Config.barH = 100;
  ASSERT_TRUE(SaveSettings());

  std::string expected = text;
  for (const auto& [from, to] : {std::pair{"\nmenuKey=11;\r", "\nmenuKey=3;\r"},
                                 std::pair{"\ngasPrice=12;\r", "\ngasPrice=-12;\r"},
                                 std::pair{"\nbarH=28;\r", "\nbarH=100;\r"}}) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, std::string(from).size(), to);
  }
  EXPECT_EQ(s.SettingsBytes(), expected);
}

// CR LF throughout, lines under 100 columns, a comment above every key, the tables of
// the two stepped settings, and one commented station.
TEST(DefaultSettingsFile, ReadsWellInAPlainTextEditor) {
  const std::string text = DefaultSettingsText();
  ASSERT_TRUE(text.ends_with("\r\n"));
  std::vector<std::string> lines = Lines(text);
  std::string previous;
  size_t keys = 0;
  for (std::string& line : lines) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(line.ends_with('\r')) << "a line without CR LF";
    line.pop_back();
    EXPECT_LT(line.size(), 100u);
    EXPECT_FALSE(line.ends_with(' '));
    if (!line.empty() && line[0] != ';' && line[0] != '[') {
      ++keys;
      EXPECT_TRUE(previous.starts_with(";")) << "no comment above the key";
    }
    previous = line;
  }
  EXPECT_EQ(keys, IntSettingRows.size() + TextSettingRows.size());
  for (const char* cell : {"-3 = 0.56", "24 = 100", "0 = 1 ", "12 = 10 ", "-12 = 0.1 "})
    EXPECT_NE(text.find(cell), std::string::npos) << cell;
  EXPECT_TRUE(text.ends_with("[STATIONS]\r\n; coords00=(  -70|    5|   29)\r\n"));
}

}  // namespace
