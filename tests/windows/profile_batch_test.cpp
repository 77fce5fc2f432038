// The batch comparison of our private-profile emulation with Windows' own calls under
// Wine: generated hand-edited settings files, each read and written by
// tankora-profile-batch on both sides (all files in one process per side). The results
// of every call must be the same byte for byte, and the files left behind must mean
// the same (sections, keys and values in order; Wine rewrites a whole file on a
// write). Where Wine reads a file otherwise than Windows (WineDifferences), the Windows
// side gets the file rewritten as Windows reads the original, as in the differential
// test.
//
// TANKORA_PROFILE_BATCH_FILES sets the number of files (default 200; scripts/fuzz's
// long run takes 10,000), TANKORA_PROFILE_BATCH_SEED the first file's seed (default 1).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "differential.h"
#include "pe_tools.h"
#include "platform/profile_text.h"
#include "profile_files.h"

namespace {

namespace fs = std::filesystem;

uint32_t FromEnvironment(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

std::string FileName(uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "%05u.ini", number);
  return name;
}

// The file as Windows reads it, in the file's own encoding.
std::string AsWindowsReadsTheBytes(const std::string& bytes, std::vector<std::string>* names) {
  const ProfileEncoding encoding = ProfileEncodingOf(bytes);
  if (encoding == ProfileEncoding::Ansi) return AsWindowsReadsIt(bytes, names);
  return ProfileEncodeUtf16(AsWindowsReadsIt(IniText(bytes), names), encoding);
}

// The results of the reads before the first write, and of the writes.
std::vector<std::string> BeforeReadingAgain(const std::vector<std::string>& results) {
  std::vector<std::string> kept;
  for (const std::string& line : results)
    if (!line.starts_with("again ")) kept.push_back(line);
  return kept;
}

// In memory where the system has such a folder (each file is written some twenty
// times), else in the build folder; one per process.
fs::path WorkFolder() {
  std::error_code error;
  const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::path(TANKORA_DIFF_WORK_DIR);
  return base / ("tankora-profile-batch-" + std::to_string(getpid()));
}

// Read-only files must be writable again to be removed.
void RemoveWorkFolder(const fs::path& work) {
  std::error_code error;
  for (const char* side : {"linux", "windows"}) {
    for (const fs::directory_entry& e : fs::directory_iterator(work / side, error))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, error);
  }
  fs::remove_all(work, error);
}

// One block of results a file, keyed by its name.
std::map<std::string, std::vector<std::string>> ResultsByFile(const std::string& text) {
  std::map<std::string, std::vector<std::string>> files;
  std::vector<std::string>* current = nullptr;
  for (const std::string& line : SplitLines(text)) {
    if (line.starts_with("file ")) {
      current = &files[line.substr(5)];
    } else if (current != nullptr) {
      current->push_back(line);
    }
  }
  return files;
}

// The reads from one read of each section ("read section int ...") that differ from
// the same key's single-key read ("read int ...") on the same side.
std::vector<std::string> SectionReadsDifferingFromKeyReads(const std::vector<std::string>& results) {
  std::map<std::string, std::string> keyReads;
  std::vector<std::string> differing;
  for (const std::string& line : results) {
    const size_t section = line.find(" section ");
    if (line.starts_with("write ")) continue;
    const size_t equals = line.find(" = ");
    if (section == std::string::npos || section > equals) {
      keyReads[line.substr(0, equals)] = line.substr(equals);
      continue;
    }
    const std::string name = line.substr(0, section) + " " + line.substr(section + 9, equals - section - 9);
    const auto found = keyReads.find(name);
    if (found == keyReads.end() || found->second != line.substr(equals)) differing.push_back(line);
  }
  return differing;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

TEST(ProfileBatch, LinuxAndWindowsReadAndWriteEveryFileAlike) {
  const uint32_t count = FromEnvironment("TANKORA_PROFILE_BATCH_FILES", 200);
  const uint32_t firstSeed = FromEnvironment("TANKORA_PROFILE_BATCH_SEED", 1);
  const fs::path work = WorkFolder();
  RemoveWorkFolder(work);
  fs::create_directories(work / "linux");
  fs::create_directories(work / "windows");

  std::vector<GeneratedIni> files;
  std::map<std::string, size_t> kindCounts;
  std::map<std::string, size_t> differenceCounts;
  std::vector<std::vector<std::string>> differenceNames(count);
  for (uint32_t i = 0; i < count; ++i) {
    GeneratedIni ini = GenerateIni(firstSeed + i);
    for (const std::string& kind : ini.kinds) ++kindCounts[kind];
    const std::string windowsBytes = AsWindowsReadsTheBytes(ini.bytes, &differenceNames[i]);
    for (const std::string& name : differenceNames[i]) ++differenceCounts[name];
    const std::string name = FileName(i);
    std::ofstream(work / "linux" / name, std::ios::binary) << ini.bytes;
    std::ofstream(work / "windows" / name, std::ios::binary) << windowsBytes;
    if (ini.isReadOnly) {
      MakeReadOnly(work / "linux" / name);
      MakeReadOnly(work / "windows" / name);
    }
    files.push_back(std::move(ini));
  }

  const std::string countText = std::to_string(count);
  const auto started = std::chrono::steady_clock::now();
  const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
  const CommandResult linuxRun = RunCommand(ShellQuote(TANKORA_PROFILE_BATCH) + " " + ShellQuote((work / "linux").string()) +
                                        " " + countText + " " + ShellQuote((work / "linux.txt").string()));
  ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.output;
  const auto linuxDone = std::chrono::steady_clock::now();
  const CommandResult windowsRun =
      RunCommand(WineCommand() + ShellQuote(std::string(TANKORA_WINDOWS_BUILD_DIR) + "/tankora-profile-batch.exe") +
                 " " + ShellQuote("Z:" + (work / "windows").string()) + " " + countText + " " +
                 ShellQuote("Z:" + (work / "windows.txt").string()));
  ASSERT_EQ(windowsRun.exitCode, 0) << windowsRun.output;
  const auto windowsDone = std::chrono::steady_clock::now();

  const auto linuxResults = ResultsByFile(ReadFile(work / "linux.txt").value_or(""));
  const auto windowsResults = ResultsByFile(ReadFile(work / "windows.txt").value_or(""));
  ASSERT_EQ(linuxResults.size(), count);
  ASSERT_EQ(windowsResults.size(), count);

  size_t differing = 0;
  size_t comparedBeforeWrites = 0;
  std::ostringstream report;
  constexpr size_t Shown = 10;
  const auto exact = [](const std::string& a, const std::string& b) { return a == b; };
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = FileName(i);
    // Where the file Wine saves reads otherwise than Windows' (WineDifferences), only
    // the reads before the first write and the writes compare.
    const bool isBeforeWritesOnly = !files[i].isReadOnly && IsSavedOtherwiseByWine(IniText(files[i].bytes));
    if (isBeforeWritesOnly) ++comparedBeforeWrites;
    const auto compared = [&](const std::vector<std::string>& results) {
      return isBeforeWritesOnly ? BeforeReadingAgain(results) : results;
    };
    const LineDiff results = DiffLines(compared(linuxResults.at(name)), compared(windowsResults.at(name)), exact);
    // A load reads each section in one go; it must read what the single-key calls read.
    for (const auto& [side, sideResults] : {std::pair{"Linux", &linuxResults}, std::pair{"Windows", &windowsResults}}) {
      const std::vector<std::string> sectionDiffering = SectionReadsDifferingFromKeyReads(sideResults->at(name));
      EXPECT_TRUE(sectionDiffering.empty()) << name << " (seed " << firstSeed + i << "), " << side
                                            << ": a section read differs from the key's own read: "
                                            << sectionDiffering.front();
    }
    const std::optional<std::string> linuxFile = ReadFile(work / "linux" / name);
    const std::optional<std::string> windowsFile = ReadFile(work / "windows" / name);
    const bool isSameFile = isBeforeWritesOnly || (linuxFile && windowsFile && SameSettings(linuxFile, windowsFile));
    if (results.differing == 0 && isSameFile) continue;
    if (differing++ >= Shown) continue;
    report << name << " (seed " << firstSeed + i << "; " << Joined(files[i].kinds) << ")";
    if (!differenceNames[i].empty()) report << ", known differences rewritten: " << differenceNames[i].size();
    report << ":\n" << results.report;
    if (!isSameFile) {
      const LineDiff meaning = DiffLines(IniMeaningLines(linuxFile.value_or("(no file)")),
                                         IniMeaningLines(windowsFile.value_or("(no file)")), exact);
      report << "the files left behind mean different things:\n" << meaning.report;
    }
  }
  EXPECT_EQ(differing, 0u) << differing << " of " << count << " files differ (outputs in " << work.string()
                           << "):\n" << report.str();
  if (differing == 0) RemoveWorkFolder(work);

  std::cout << count << " files from seed " << firstSeed << ", " << differing << " differing; Linux side "
            << seconds(started, linuxDone) << " s, Windows side under Wine " << seconds(linuxDone, windowsDone)
            << " s; " << comparedBeforeWrites << " compared up to their writes only. Kinds:\n";
  for (const auto& [kind, n] : kindCounts) std::cout << "  " << kind << ": " << n << "\n";
  for (const auto& [name, n] : differenceCounts) std::cout << "known difference in " << n << " files: " << name << "\n";
}

// The generator makes every kind of hand edit it promises, the same file for the same seed.
TEST(ProfileBatch, GeneratedFilesHoldEveryKind) {
  std::map<std::string, size_t> kinds;
  for (uint32_t seed = 1; seed <= 300; ++seed)
    for (const std::string& kind : GenerateIni(seed).kinds) ++kinds[kind];
  for (const char* kind : {"ascii", "windows-1252", "utf-8", "utf-8 with mark", "utf-16le", "utf-16be",
                           "windows-1252 bytes", "unicode characters", "nul", "ctrl-z", "past the buffers",
                           "']' in a header", "text after a header", "header without ']'", "[]", "comment lines",
                           "repeated sections", "repeated keys", "key without '='", "no final line ending",
                           "crlf lines", "lf lines", "cr lines", "mixed lines", "read-only"}) {
    EXPECT_GT(kinds[kind], 0u) << kind;
  }
  EXPECT_EQ(GenerateIni(7).bytes, GenerateIni(7).bytes);
  EXPECT_NE(GenerateIni(7).bytes, GenerateIni(8).bytes);
}

}  // namespace
