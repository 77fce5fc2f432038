// The private-profile writer on arbitrary existing text with arbitrary section, key
// and value, through the file call. Its promises, checked on every run: a refused
// entry changes nothing; otherwise every other line stays byte for byte, every other
// key reads as before, the written key reads back as written, and writing it again
// changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_checks.h"
#include "platform/platform.h"
#include "platform/profile_text.h"

namespace {

bool SameName(std::string_view a, std::string_view b) {
  a = fuzz::TrimBlanks(a);
  b = fuzz::TrimBlanks(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every other line stays byte for byte, every other key reads as before, and the
// written key reads back as written.
void CheckTextPromises(const std::string& section, const std::string& key, const std::string& value,
                       const std::string& before, const std::string& after) {
  // The bytes that differ lie within one line: no line break was removed or changed.
  size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::string_view removed = std::string_view(before).substr(prefix, before.size() - prefix - suffix);
  fuzz::Require(removed.find_first_of("\r\n") == std::string_view::npos, "every other line stays byte for byte",
                "removed: [" + std::string(removed) + "]");

  const std::optional<std::string_view> written = ProfileFindValue(after, section, key);
  fuzz::Require(written && *written == fuzz::TrimBlanks(value), "the written key reads back as written",
                "[" + section + "] [" + key + "] = [" + value + "], read: [" + std::string(written.value_or("<missing>")) +
                    "]\nbefore: [" + before + "]\nafter: [" + after + "]");

  for (const ProfileEntry& e : ProfileEntries(before)) {
    if (e.isSection || e.key.empty() || (SameName(e.section, section) && SameName(e.key, key))) continue;
    fuzz::Require(ProfileFindValue(after, e.section, e.key) == ProfileFindValue(before, e.section, e.key),
                  "every other key reads as before", "[" + std::string(e.section) + "] " + std::string(e.key));
  }

}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // C strings, as the callers pass them.
  const std::string section = input.ConsumeRandomLengthString(40).c_str();
  const std::string key = input.ConsumeRandomLengthString(40).c_str();
  const std::string value = input.ConsumeRandomLengthString(80).c_str();
  const std::string before = input.ConsumeRemainingBytesAsString();

  const std::string path = (fuzz::WorkFolder("tankora-fuzz-write") / "DrelinTankora.ini").string();
  Put(path, before);
  const bool isWritable = IsProfileEntryWritable(section, key, value);
  const bool isWritten = ProfileWriteString(path.c_str(), section.c_str(), key.c_str(), value.c_str());
  const std::string after = ReadAll(path);
  if (!isWritable) {
    fuzz::Require(!isWritten, "a refused entry is reported as not written");
    fuzz::Require(after == before, "a refused entry changes nothing");
    return 0;
  }
  fuzz::Require(isWritten, "a writable entry is written");
  // A UTF-16 file is rewritten through its decoded text, with the names and the value
  // turned from the ANSI code page; of it only the rewrite is checked here.
  if (ProfileEncodingOf(before) == ProfileEncoding::Ansi) CheckTextPromises(section, key, value, before, after);

  fuzz::Require(ProfileWriteString(path.c_str(), section.c_str(), key.c_str(), value.c_str()), "a rewrite is written");
  fuzz::Require(ReadAll(path) == after, "writing the same value again changes nothing");
  return 0;
}
