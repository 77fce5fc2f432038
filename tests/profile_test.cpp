// Our private-profile (INI) implementation: reading as the Windows calls read (the
// expected values were taken from the Windows calls under Wine), and writing without
// disturbing any other byte of the file.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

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
      {"X", "k6", 6},  // the name ends at the first ']'
      {"X]y", "k6", -777},
      {"X", "k7", 7},  // a '[' line without ']' is a key line
      {"X", "NOBRACKET", -777},
      {"X", ";k8", -777},  // a ';' line is a comment, never a key
      {"x", "k10", 10},
      {"MISSING", "k2", -777},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(ProfileReadInt(path.c_str(), c.section, c.key, -777), c.expected) << c.section << "/" << c.key;
  }
}

// A load reads each section in one go; every key must read as its own call reads it.
TEST_F(ProfileFile, ASectionReadInOneGoFindsWhatEachKeysOwnReadFinds) {
  const std::string sixtyFour(64, 'x');
  const std::string files[] = {
      "k0=1\r\n[GENERAL]\r\nk1\r\nk1=5\r\nk2=1\r\nk2=2\r\n  [BAR] ; note\r\nk3=3\r\n[general]\r\nk5=5\r\n"
      "k2=9\r\n[X]y]\r\nk6=6\r\n;k7=7\r\n  K8  =  \"8\"  \r\n",
      std::string("[GENERAL]\r\nk1=a \0b\r\nk2 \0x=2\r\nk3=\"") + sixtyFour + "\"\r\nk4='" + sixtyFour.substr(2) +
          "'\r\nk5=0x1F;\r\nk6=\r\n",
      ProfileEncodeUtf16("[GENERAL]\r\nk1=\u00e9t\u00e9\r\nk2=\u221e5\r\nk3=\"12\"\r\n", ProfileEncoding::Utf16Le),
      "\xEF\xBB\xBF[GENERAL]\r\nk1=1\r\n[BAR]\r\nk1=2\r\n",
  };
  const char* sections[] = {"GENERAL", "general", "BAR", "X", "MISSING"};
  const char* keys[] = {"k0", "k1", "K2", "k3", "k4", "k5", "k6", "k7", "k8", " k8 ", ""};
  for (const std::string& file : files) {
    Put(file);
    for (const char* section : sections) {
      const ProfileSection read = ProfileReadSection(path.c_str(), section);
      for (const char* key : keys) {
        EXPECT_EQ(ProfileSectionInt(read, key, -777), ProfileReadInt(path.c_str(), section, key, -777))
            << section << "/" << key << " in " << file;
        EXPECT_EQ(ProfileSectionString(read, key, "fallback"), ProfileReadString(path.c_str(), section, key, "fallback"))
            << section << "/" << key << " in " << file;
      }
    }
  }
  fs::remove(path);
  EXPECT_TRUE(ProfileReadSection(path.c_str(), "GENERAL").entries.empty()) << "a missing file has no keys";
}

TEST_F(ProfileFile, EveryLineEndingReadsTheSame) {
  const char* files[] = {
      "[GENERAL]\na=1\nb=2\n",
      "[GENERAL]\ra=1\rb=2\r",
      "[GENERAL]\r\na=1\rb=2\n",
      "\xEF\xBB\xBF\r\n[GENERAL]\r\na=1\r\nb=2",  // a byte-order mark on a line of its own
      "[GENERAL]\r\n\x1A a=1\x1A\r\n\tb\t=\t2\t\r\n\x1A",
  };
  for (const char* file : files) {
    Put(file);
    EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "a", -1), 1) << file;
    EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "b", -1), 2) << file;
  }
}

// A NUL byte ends a section name, key or value where it stands, blanks before it kept,
// as Wine reads it; the rest of the line up to its end is no part of anything.
TEST_F(ProfileFile, ANulByteEndsANameOrValue) {
  using namespace std::string_literals;
  Put("[GENERAL\0junk]\r\n"
      "menuKey=\0" "5\r\n"
      "fuelTime=7\0" "9\r\n"
      "gas\0Price=3\r\n"
      "barX \0=4\r\n"
      "[NOTIFICATIONS]\r\n"
      "noteFull=a\0b\r\n"
      "noteEmpty=\"x\"\0y\"\r\n"
      "noteBlip=c \0\r\n"s);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "menuKey", -1), -1);  // an empty value
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), 7);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "gas", -1), 3);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "gasPrice", -1), -1);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "barX", -1), -1);  // the key is "barX "
  EXPECT_EQ(ProfileReadString(path.c_str(), "NOTIFICATIONS", "noteFull", "<def>"), "a");
  EXPECT_EQ(ProfileReadString(path.c_str(), "NOTIFICATIONS", "noteEmpty", "<def>"), "x");  // quotes around what is left
  EXPECT_EQ(ProfileReadString(path.c_str(), "NOTIFICATIONS", "noteBlip", "<def>"), "c ");
  // A write finds the key by the same name and replaces the whole rest of its line.
  ASSERT_TRUE(ProfileWriteString(path.c_str(), "GENERAL", "gas", "8;"));
  ASSERT_TRUE(ProfileWriteString(path.c_str(), "NOTIFICATIONS", "noteFull", "d"));
  EXPECT_EQ(Bytes(), "[GENERAL\0junk]\r\nmenuKey=\0" "5\r\nfuelTime=7\0" "9\r\ngas\0Price=8;\r\nbarX \0=4\r\n"
                     "[NOTIFICATIONS]\r\nnoteFull=d\r\nnoteEmpty=\"x\"\0y\"\r\nnoteBlip=c \0\r\n"s);
}

// "[]" opens a section without a name: its keys are not the section's before it, and a
// write leaves the header where it is.
TEST_F(ProfileFile, AHeaderWithoutANameKeepsItsKeysApart) {
  Put("[GENERAL]\r\nmenuKey=5\r\n[]\r\nfuelTime=3\r\n");
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), -1);
  ASSERT_TRUE(ProfileWriteString(path.c_str(), "GENERAL", "fuelTime", "4;"));
  EXPECT_EQ(Bytes(), "[GENERAL]\r\nmenuKey=5\r\nfuelTime=4;\r\n[]\r\nfuelTime=3\r\n");
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), 4);
}

// Notepad's "UTF-8 with BOM": the mark is part of the first line, so the header there
// opens no section and its keys fall into the section without a name.
TEST_F(ProfileFile, AUtf8ByteOrderMarkSpoilsTheFirstLine) {
  Put("\xEF\xBB\xBF[GENERAL]\r\nmenuKey=5\r\n[BAR]\r\nbarX=7\r\n");
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "menuKey", -1), -1);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "", "menuKey", -1), 5);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "BAR", "barX", -1), 7);
}

// Notepad's "Unicode" (UTF-16 LE) and UTF-16 BE: the values reach the caller in the
// ANSI code page (a character it lacks as its best fit, else '?'), and a write keeps
// the file's encoding and every other line, even characters the code page lacks.
TEST_F(ProfileFile, Utf16FilesAreReadAndWrittenInTheirOwnEncoding) {
  const std::string text =
      "[GENERAL]\r\nmenuKey=5\r\nfuelTime=\u221e\r\n[NOTIFICATIONS]\r\nnoteEmpty=R\u00e9servoir vide\r\nnoteFull=\u20ac \u2603 \U0001F697\r\n"
      "noteBlip=\u0141\u00f3d\u017a \uff21\u221e\r\n";
  for (const ProfileEncoding encoding : {ProfileEncoding::Utf16Le, ProfileEncoding::Utf16Be}) {
    SCOPED_TRACE(encoding == ProfileEncoding::Utf16Le ? "UTF-16 LE" : "UTF-16 BE");
    const std::string bytes = ProfileEncodeUtf16(text, encoding);
    ASSERT_EQ(ProfileEncodingOf(bytes), encoding);
    ASSERT_EQ(ProfileDecodeUtf16(bytes, encoding), text);
    Put(bytes);
    EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "menuKey", -1), 5);
    // A number is read from the file's characters: infinity's best fit '8' is no digit.
    EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), 0);
    EXPECT_EQ(ProfileReadString(path.c_str(), "GENERAL", "fuelTime", ""), "8");
    EXPECT_EQ(ProfileReadString(path.c_str(), "NOTIFICATIONS", "noteEmpty", ""), "R\xE9servoir vide");
    EXPECT_EQ(ProfileReadString(path.c_str(), "NOTIFICATIONS", "noteFull", ""), "\x80 ? ??");  // two UTF-16 units
    EXPECT_EQ(ProfileReadString(path.c_str(), "NOTIFICATIONS", "noteBlip", ""), "L\xF3" "dz A8");

    ASSERT_TRUE(ProfileWriteString(path.c_str(), "GENERAL", "menuKey", "\xE9;"));
    ASSERT_TRUE(ProfileWriteString(path.c_str(), "BAR", "barX", "15;"));
    const std::string expected =
        "[GENERAL]\r\nmenuKey=\u00e9;\r\nfuelTime=\u221e\r\n[NOTIFICATIONS]\r\nnoteEmpty=R\u00e9servoir vide\r\nnoteFull=\u20ac \u2603 "
        "\U0001F697\r\nnoteBlip=\u0141\u00f3d\u017a \uff21\u221e\r\n[BAR]\r\nbarX=15;\r\n";
    EXPECT_EQ(Bytes(), ProfileEncodeUtf16(expected, encoding));
  }
}

TEST(ProfileEncoding, AnsiIsWindows1252BothWays) {
  EXPECT_EQ(Utf8FromAnsi("a\x80\x81\x9F\xA0\xE9\xFF"), "a\u20ac\u0081\u0178\u00a0\u00e9\u00ff");
  EXPECT_EQ(AnsiFromUtf8("a\u20ac\u0081\u0178\u00a0\u00e9\u00ff"), "a\x80\x81\x9F\xA0\xE9\xFF");
  // Best fits from Microsoft's table, characters without one, a broken sequence.
  EXPECT_EQ(AnsiFromUtf8("\u0100\u0192\u2264\uff5e\u0080\u3001\U0001F697\xE9x"), "A\x83=~?????x");
  // An unpaired surrogate survives the way through UTF-8 and back.
  const std::string lone = std::string("\xFF\xFE", 2) + std::string("\x00\xD8" "a\x00", 4);
  EXPECT_EQ(ProfileEncodeUtf16(ProfileDecodeUtf16(lone, ProfileEncoding::Utf16Le), ProfileEncoding::Utf16Le), lone);
  EXPECT_EQ(ProfileEncodingOf("\xEF\xBB\xBF[G]"), ProfileEncoding::Ansi);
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
      {"adds the section again after a header spoilt by a byte-order mark", "\xEF\xBB\xBF[G]\r\nk=1\r\n", "G", "k",
       "2", "\xEF\xBB\xBF[G]\r\nk=1\r\n[G]\r\nk=2\r\n"},
      {"keeps CR endings", "[G]\rk=1\rz=2\r", "G", "k", "9", "[G]\rk=9\rz=2\r"},
      {"skips keys before any section", "k=1\r\n", "G", "k", "2", "k=1\r\n[G]\r\nk=2\r\n"},
  };
  for (const SetCase& c : cases) {
    const std::string after = ProfileSetValue(c.before, c.section, c.key, c.value);
    EXPECT_EQ(after, c.after) << c.name;
    EXPECT_EQ(ProfileFindValue(after, c.section, c.key), std::optional<std::string_view>(c.value)) << c.name;
  }
}

// Writing a value a second time must leave the bytes of the first write: the station
// commands write empty values, and the menu writes the same values on every save.
TEST(ProfileSetValue, WritingAValueAgainChangesNothing) {
  const SetCase cases[] = {
      {"keeps the blanks after '=' before an empty value", "[G]\r\nk =   old\r\n", "G", "k", "", "[G]\r\nk =   \r\n"},
      {"keeps the line's blanks, not the value's", "[G]\r\nk= old\r\n", "G", "k", "  v", "[G]\r\nk= v\r\n"},
      {"adds a key without the value's leading blanks", "[G]\r\n", "G", "k", " \tv ", "[G]\r\nk=v \r\n"},
      {"gives a bare key an empty value", "[G]\nk \n", "G", "k", "", "[G]\nk=\n"},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string once = ProfileSetValue(c.before, c.section, c.key, c.value);
    EXPECT_EQ(once, c.after);
    EXPECT_EQ(ProfileSetValue(once, c.section, c.key, c.value), once);
  }
}

TEST(ProfileCopyValue, EveryBufferSizeIsSafe) {
  // {value, buffer size, copy}: the buffer holds the terminating zero too.
  const std::tuple<const char*, size_t, const char*> cases[] = {
      {"\"\"", 0, ""}, {"\"\"", 1, ""}, {"\"\"", 2, ""}, {"''", 1, ""}, {"\"a\"", 1, ""},
      {"\"a\"", 2, ""}, {"\"a\"", 3, "a"}, {"\"", 1, ""}, {"\"", 2, "\""}, {"ab", 2, "a"},
  };
  for (const auto& [value, size, expected] : cases) {
    EXPECT_EQ(ProfileCopyValue(value, size), expected) << "[" << value << "] in " << size << " bytes";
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
      {"G]x", "k", "1"},             {" [A]B", "k", "1"},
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

TEST(ProfileIndex, FindsWhatTheFinderFinds) {
  const std::string text =
      "top=1\r\n"
      "[GENERAL]\r\n"
      "menuKey\r\n"
      "MenuKey=5\r\n"
      "b]key=7\r\n"
      "[ ]\r\n"
      "top=2\r\n"
      "[general]\n"
      "fuelTime=8\n"
      "[Other]\n"
      "  Key  =  \"v\" \n";
  const ProfileIndex index = ProfileIndexOf(text);
  const std::pair<const char*, const char*> asked[] = {
      {"", "top"},          {"  ", "TOP"},          {"general", "menukey"}, {"GENERAL", "b]key"},
      {"GENERAL]b", "key"}, {"general", "fuelTime"}, {"OTHER", " key "},    {"other", ""},
      {"missing", "top"},   {"Other", "missing"},
  };
  for (const auto& [section, key] : asked) {
    SCOPED_TRACE(std::string("[") + section + "] " + key);
    EXPECT_EQ(ProfileIndexFind(index, section, key), ProfileFindValue(text, section, key));
  }
  EXPECT_EQ(ProfileIndexFind(index, "Other", "key"), "\"v\"");
  EXPECT_EQ(ProfileIndexFind(index, "general", "b]key"), "7");
  EXPECT_EQ(ProfileIndexFind(index, "GENERAL]b", "key"), std::nullopt);  // no section holds ']'
}

// Reads keep the last file's text, but every read still sees the file as it is.
TEST_F(ProfileFile, EveryReadSeesTheFileAsItIsNow) {
  const std::string other = (dir / "Other.ini").string();
  test_files::WriteBytes(other, "[GENERAL]\r\nfuelTime=9\r\n");
  Put("[GENERAL]\r\nfuelTime=4\r\nnote=abc\r\n");
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), 4);
  Put("[GENERAL]\r\nfuelTime=5\r\nnote=abd\r\n");  // same size
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), 5);
  EXPECT_EQ(ProfileReadString(path.c_str(), "GENERAL", "note", ""), "abd");
  EXPECT_EQ(ProfileReadInt(other.c_str(), "GENERAL", "fuelTime", -1), 9);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), 5);
  ASSERT_TRUE(ProfileWriteString(path.c_str(), "GENERAL", "fuelTime", "6"));
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), 6);
  fs::remove(path);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "GENERAL", "fuelTime", -1), -1);
  EXPECT_EQ(ProfileReadString(path.c_str(), "GENERAL", "note", "gone"), "gone");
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

// Windows' read-only attribute: no write bit on the file. Refused whoever runs the
// test, root included, and even when the value would not change.
TEST_F(ProfileFile, AReadOnlyFileIsNeverWritten) {
  Put("[G]\r\nk=1\r\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(ProfileWriteString(path.c_str(), "G", "k", "2"));
  EXPECT_FALSE(ProfileWriteString(path.c_str(), "G", "k", "1"));
  EXPECT_EQ(Bytes(), "[G]\r\nk=1\r\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(ProfileWriteString(path.c_str(), "G", "k", "2"));
}

// Writes as a user who may not add files to the folder: root makes files anywhere, so
// under root the write runs in a child process as another user.
bool WriteAsFolderUser(const fs::path& dir, const std::string& path, const char* value) {
  if (geteuid() != 0) return ProfileWriteString(path.c_str(), "G", "k", value);
  constexpr uid_t Nobody = 65534;
  if (chown(dir.c_str(), Nobody, Nobody) != 0 || chown(path.c_str(), Nobody, Nobody) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    const bool isWritten = setgid(Nobody) == 0 && setuid(Nobody) == 0 && ProfileWriteString(path.c_str(), "G", "k", value);
    _exit(isWritten ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A writable file in a folder that takes no new file is written in place.
TEST_F(ProfileFile, AWritableFileInAClosedFolderIsWrittenInPlace) {
  Put("[G]\r\nk=1\r\n");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  const bool isWritten = WriteAsFolderUser(dir, path, "22");
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_TRUE(isWritten);
  EXPECT_EQ(Bytes(), "[G]\r\nk=22\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Each failure is reported, with the system's answer in words a player can act on.
TEST_F(ProfileFile, FailedWritesAreReportedWithTheirReason) {
  fs::create_directory(path);  // a folder standing where the file should be
  fs::create_directory(dir / "Test.ini" / "inner");
  EXPECT_FALSE(ProfileWriteString(path.c_str(), "GENERAL", "a", "1;"));
  EXPECT_EQ(ProfileWriteFailure(), "the system refused the write (error " + std::to_string(EISDIR) + ")");
  EXPECT_TRUE(fs::is_directory(dir / "Test.ini" / "inner"));
  const std::string noFolder = (dir / "missing" / "Test.ini").string();
  EXPECT_FALSE(ProfileWriteString(noFolder.c_str(), "GENERAL", "a", "1;"));
  EXPECT_EQ(ProfileWriteFailure(), "the folder was not found: it was moved, renamed or removed");
  EXPECT_FALSE(fs::exists(dir / "missing"));
  const std::string file = (dir / "Other.ini").string();
  EXPECT_FALSE(ProfileWriteString(file.c_str(), "GENERAL", "a=b", "1"));
  EXPECT_EQ(ProfileWriteFailure(), "a name or value would break the file's lines");
  test_files::WriteBytes(file, "[GENERAL]\r\n");
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_FALSE(ProfileWriteString(file.c_str(), "GENERAL", "a", "1"));
  EXPECT_EQ(ProfileWriteFailure(), "the file is read-only: clear \"Read-only\" in its Properties");
  fs::permissions(file, fs::perms::owner_all);
}

}  // namespace
