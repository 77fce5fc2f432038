// Our private-profile (INI) implementation: reading as the Windows calls read (the
// expected values were taken from the Windows calls under Wine), and writing without
// disturbing any other byte of the file.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "platform/profile_text.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_files::FreshFolder("profile_test");
    path = (dir / "Test.ini").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  void Put(const std::string& text) const { test_files::WriteBytes(path, text); }
  std::string Bytes() const { return test_files::ReadBytes(path); }

  fs::path dir;
  std::string path;
};

struct IntCase {
  const char* value;
  int32_t expected;
};

TEST_F(ProfileFile, IntegersReadAsWindowsReadsThem) {
  const IntCase cases[] = {
      {"5;", 5},
      {"5 text", 5},
      {"F5", 0},
      {"", -777},  // an empty value gives the default
      {"-12", -12},
      {"  -13  ", -13},
      {"+5", 5},
      {"-", 0},
      {"--5", 0},
      {"\"7\"", 7},  // quotes go before the number is read
      {"'5'", 5},
      {"\" 5\"", 5},
      {"\"\"", -777},
      {"0x1F", 31},
      {"0o17", 15},
      {"0b101", 5},
      {"0X1F", 0},
      {"0x", 0},
      {"4294967297", 1},  // wraps modulo 2^32
      {"2147483648", -2147483647 - 1},
      {"-2147483649", 2147483647},
      {"12345678901234567890123456789012345", 1849262357},  // only 29 characters are read
  };
  for (const IntCase& c : cases) {
    Put(std::string("[GENERAL]\r\nk=") + c.value + "\r\n");
    EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "k", -777), c.expected) << "value [" << c.value << "]";
  }
}

struct TextCase {
  std::string value;
  std::string expected;
};

TEST_F(ProfileFile, TextsReadAsWindowsReadsThem) {
  const std::string a61(61, 'a'), a62(62, 'a'), a63(63, 'a'), a64(64, 'a'), a70(70, 'a');
  const TextCase cases[] = {
      {"\"abc\"", "abc"},
      {"'abc'", "abc"},
      {"\"abc", "\"abc"},
      {"\"abc'", "\"abc'"},
      {"x\"y\"", "x\"y\""},
      {"\"\"abc\"\"", "\"abc\""},  // one pair only
      {"\"", "\""},
      {"\"\"", ""},
      {"''", ""},
      {"", ""},  // an empty value is an empty text, not the default
      {"  spaced  out  ", "spaced  out"},
      {"\" inner \"", " inner "},
      {"a=b=c", "a=b=c"},
      {"\x1AZ\x1A", "Z"},
      {"\xA0y\xA0", "\xA0y\xA0"},  // only ASCII blanks are trimmed
      {a70, a63},
      {a64, a63},
      {"\"" + a61 + "\"", a61},
      {"\"" + a62 + "\"", a62},
      {"\"" + a63 + "\"", a62},  // the closing quote was the byte cut off
      {"\"" + a64 + "\"", a63},
  };
  for (const TextCase& c : cases) {
    Put("[NOTIFICATIONS]\r\nk=" + c.value + "\r\n");
    EXPECT_EQ(ProfileReadString(path.c_str(), "NOTIFICATIONS", "k", "<def>"), c.expected) << "value [" << c.value << "]";
  }
}

struct LookupCase {
  const char* section;
  const char* key;
  int32_t expected;
};

TEST_F(ProfileFile, SectionsAndKeysAreFoundAsWindowsFindsThem) {
  Put("k0=1\r\n"
      "[GENERAL]\r\n"
      "k1\r\n"
      "k1=5\r\n"
      "k2=1\r\n"
      "k2=2\r\n"
      "  [BAR] ; note\r\n"
      "k3=3\r\n"
      "[ NOTE ]\r\n"
      "k4=4\r\n"
      "[general]\r\n"
      "k5=5\r\n"
      "k2=9\r\n"
      "[X]y]\r\n"
      "k6=6\r\n"
      "[NOBRACKET\r\n"
      "k7=7\r\n"
      ";k8=8\r\n"
      "  K10  =  10  \r\n");
  const LookupCase cases[] = {
      {"GENERAL", "k0", -777},  // before any section
      {"GENERAL", "k1", -777},  // the first k1 has no '='
      {"GENERAL", "k2", 1},     // the first of two wins
      {"general", "K2", 1},
      {"GENERAL", "k5", -777},  // a repeated section is never read
      {"BAR", "k3", 3},
      {"NOTE", "k4", 4},
      {" NOTE ", "k4", 4},
      {"X", "k6", -777},
      {"X]y", "k6", 6},  // the name runs to the last ']'
      {"X]y", "k7", 7},  // a '[' line without ']' is a key line
      {"X]y", "NOBRACKET", -777},
      {"X]y", ";k8", 8},  // ';' lines are keys to the Windows calls too
      {"x]Y", "k10", 10},
      {"MISSING", "k2", -777},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(ProfileReadInt(path.c_str(), c.section, c.key, -777), c.expected) << c.section << "/" << c.key;
  }
}

TEST_F(ProfileFile, EveryLineEndingReadsTheSame) {
  const char* files[] = {
      "[GENERAL]\na=1\nb=2\n",
      "[GENERAL]\ra=1\rb=2\r",
      "[GENERAL]\r\na=1\rb=2\n",
      "\xEF\xBB\xBF[GENERAL]\r\na=1\r\nb=2",
      "[GENERAL]\r\n\x1A a=1\x1A\r\n\tb\t=\t2\t\r\n\x1A",
  };
  for (const char* file : files) {
    Put(file);
    EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "a", -1), 1) << file;
    EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "b", -1), 2) << file;
  }
}

TEST_F(ProfileFile, MissingOrUnreadableFileGivesTheDefault) {
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "a", 42), 42);
  EXPECT_EQ(ProfileReadString(path.c_str(), "GENERAL", "a", "dflt"), "dflt");
  fs::create_directory(path);  // a folder where the file should be
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "a", 42), 42);
  EXPECT_EQ(ProfileReadString(path.c_str(), "GENERAL", "a", std::string(70, 'd').c_str()), std::string(63, 'd'));
}

struct SetCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST(ProfileSetValue, ChangesOnlyTheLineItMust) {
  const SetCase cases[] = {
      {"replaces in place, keeping the line's start and LF ending", "[GENERAL]\n  menuKey = 5 ; old\nx=1\n", "GENERAL",
       "menuKey", "12;", "[GENERAL]\n  menuKey = 12;\nx=1\n"},
      {"gives a key line without '=' its value", "[GENERAL]\r\nmenuKey\r\n", "GENERAL", "menuKey", "12;",
       "[GENERAL]\r\nmenuKey=12;\r\n"},
      {"matches names without regard to case and keeps their spelling", "[general]\r\nMENUKEY=1\r\n", "GENERAL",
       "menuKey", "12;", "[general]\r\nMENUKEY=12;\r\n"},
      {"adds after the last key line, before comments and blank lines",
       "[GENERAL]\r\nx=1\r\n; about BAR\r\n\r\n[BAR]\r\ny=2\r\n", "GENERAL", "fuelTime", "8;",
       "[GENERAL]\r\nx=1\r\nfuelTime=8;\r\n; about BAR\r\n\r\n[BAR]\r\ny=2\r\n"},
      {"adds after the header of a section without keys", "[GENERAL]\r\n; only a comment\r\n", "GENERAL", "k", "v",
       "[GENERAL]\r\nk=v\r\n; only a comment\r\n"},
      {"ends an unterminated last line before adding", "[GENERAL]\nx=1", "GENERAL", "k", "v",
       "[GENERAL]\nx=1\r\nk=v\r\n"},
      {"appends a missing section", "[GENERAL]\r\nx=1", "BAR", "k", "v", "[GENERAL]\r\nx=1\r\n[BAR]\r\nk=v\r\n"},
      {"starts an empty text", "", "GENERAL", "k", "v", "[GENERAL]\r\nk=v\r\n"},
      {"writes the first key of the first section of a name", "[G]\r\nk=1\r\nk=2\r\n[g]\r\nk=3\r\n", "G", "k", "9",
       "[G]\r\nk=9\r\nk=2\r\n[g]\r\nk=3\r\n"},
      {"adds to the first section of a name", "[G]\r\na=1\r\n[H]\r\n[G]\r\nk=3\r\n", "G", "k", "9",
       "[G]\r\na=1\r\nk=9\r\n[H]\r\n[G]\r\nk=3\r\n"},
      {"keeps a byte-order mark", "\xEF\xBB\xBF[G]\r\nk=1\r\n", "G", "k", "2", "\xEF\xBB\xBF[G]\r\nk=2\r\n"},
      {"keeps CR endings", "[G]\rk=1\rz=2\r", "G", "k", "9", "[G]\rk=9\rz=2\r"},
      {"skips keys before any section", "k=1\r\n", "G", "k", "2", "k=1\r\n[G]\r\nk=2\r\n"},
  };
  for (const SetCase& c : cases) {
    const std::string after = ProfileSetValue(c.before, c.section, c.key, c.value);
    EXPECT_EQ(after, c.after) << c.name;
    EXPECT_EQ(ProfileFindValue(after, c.section, c.key), std::optional<std::string_view>(c.value)) << c.name;
  }
}

TEST(ProfileSetValue, RefusesEntriesThatWouldBreakLines) {
  struct Entry {
    const char* section;
    const char* key;
    const char* value;
  };
  const Entry refused[] = {
      {"G", "k", "1\r\nisActive=0"}, {"G", "k\n", "1"}, {"G\r", "k", "1"}, {"", "k", "1"}, {"  ", "k", "1"},
      {"G", "", "1"},                {"G", "a=b", "1"}, {"G", "[S]", "1"}, {"G", ";k", "1"}, {"G", "#k", "1"},
  };
  for (const Entry& e : refused) {
    EXPECT_FALSE(IsProfileEntryWritable(e.section, e.key, e.value)) << e.section << "/" << e.key << "=" << e.value;
  }
  EXPECT_TRUE(IsProfileEntryWritable("STATIONS", "coords00", "1.0 2.0 3.0 1"));
  EXPECT_TRUE(IsProfileEntryWritable("G", "k", ""));
}

TEST(ProfileEntries, ListsWhatTheReaderWouldAndWouldNotRead) {
  const std::string text =
      "top=1\r\n"
      "[GENERAL]\r\n"
      "; note\r\n"
      "\r\n"
      "menuKey\r\n"
      "MenuKey=5\r\n"
      "[general]\n"
      "fuelTime = \"8\" \n";
  struct Expected {
    size_t line;
    bool isSection;
    const char* section;
    const char* key;
    bool hasValue;
    const char* value;
    bool isRead;
  };
  const Expected expected[] = {
      {1, false, "", "top", true, "1", true},
      {2, true, "GENERAL", "", false, "", true},
      {3, false, "GENERAL", "; note", false, "", true},
      {5, false, "GENERAL", "menuKey", false, "", true},
      {6, false, "GENERAL", "MenuKey", true, "5", false},
      {7, true, "general", "", false, "", false},
      {8, false, "general", "fuelTime", true, "\"8\"", false},
  };
  const std::vector<ProfileEntry> entries = ProfileEntries(text);
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    const ProfileEntry& e = entries[i];
    const Expected& x = expected[i];
    EXPECT_EQ(e.line, x.line) << i;
    EXPECT_EQ(e.isSection, x.isSection) << i;
    EXPECT_EQ(e.section, x.section) << i;
    EXPECT_EQ(e.key, x.key) << i;
    EXPECT_EQ(e.hasValue, x.hasValue) << i;
    EXPECT_EQ(e.value, x.value) << i;
    EXPECT_EQ(e.isRead, x.isRead) << i;
  }
}

TEST_F(ProfileFile, WriteCreatesAndUpdatesTheFile) {
  ASSERT_TRUE(ProfileWriteString(path.c_str(), "GENERAL", "a", "1;"));
  ASSERT_TRUE(ProfileWriteString(path.c_str(), "BAR", "b", "2;"));
  ASSERT_TRUE(ProfileWriteString(path.c_str(), "GENERAL", "a", "3;"));
  EXPECT_EQ(Bytes(), "[GENERAL]\r\na=3;\r\n[BAR]\r\nb=2;\r\n");
  EXPECT_EQ(ProfileReadInt(path.c_str(), "general", "A", 0), 3);
  EXPECT_FALSE(ProfileWriteString(path.c_str(), "GENERAL", "a", "1\nb=2"));
  EXPECT_EQ(Bytes(), "[GENERAL]\r\na=3;\r\n[BAR]\r\nb=2;\r\n");
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ProfileFile, WriteKeepsPermissionsAndLinks) {
  const std::string target = (dir / "real.ini").string();
  std::ofstream(target, std::ios::binary) << "[G]\r\nk=1\r\n";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, path);
  ASSERT_TRUE(ProfileWriteString(path.c_str(), "G", "k", "2"));
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(Bytes(), "[G]\r\nk=2\r\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ProfileFile, FailedWritesAreReported) {
  fs::create_directory(path);  // a folder standing where the file should be
  fs::create_directory(dir / "Test.ini" / "inner");
  EXPECT_FALSE(ProfileWriteString(path.c_str(), "GENERAL", "a", "1;"));
  EXPECT_TRUE(fs::is_directory(dir / "Test.ini" / "inner"));
  const std::string noFolder = (dir / "missing" / "Test.ini").string();
  EXPECT_FALSE(ProfileWriteString(noFolder.c_str(), "GENERAL", "a", "1;"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
