// The release zip as a player unpacks it: scripts/package run on this build's
// Tankora.asi and tankora-sim, then the archive read back with unzip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/version.h"
#include "pe_tools.h"

namespace {

namespace fs = std::filesystem;

// CTest runs each test in a process of its own, at the same time: one folder each.
const fs::path PackageDir = fs::path(TANKORA_PACKAGE_DIR) / std::to_string(getpid());
const fs::path ZipPath = PackageDir / "Tankora.zip";

std::string Unzipped(const std::string& name) {
  return RunCommand("unzip -p " + ShellQuote(ZipPath.string()) + " " + ShellQuote(name)).output;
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

// Notepad's texts: CR LF after every line, plain ASCII, under 100 columns.
TEST_F(ReleasePackage, TextsArePlainLinesForNotepad) {
  for (const char* name : {"DrelinTankora.ini", "README.txt", "CHANGELOG.txt", "LICENSE.txt"}) {
    SCOPED_TRACE(name);
    const std::string text = Unzipped(name);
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

}  // namespace
