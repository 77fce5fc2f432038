// The private-profile reader on arbitrary file bytes: every read call, for names taken
// from the input and for every name the file lists, the lister and the index against
// the finder.
#include <fuzzer/FuzzedDataProvider.h>

#include <fstream>
#include <string>

#include "fuzz_checks.h"
#include "platform/platform.h"
#include "platform/profile_text.h"

namespace {

std::string Text(std::string_view s) { return std::string(s); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Names to ask for, then the file.
  const std::string section = input.ConsumeRandomLengthString(40);
  const std::string key = input.ConsumeRandomLengthString(40);
  const size_t bufferSize = input.ConsumeIntegralInRange<size_t>(0, 80);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::string path = (fuzz::WorkFolder("tankora-fuzz-read") / "DrelinTankora.ini").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

  // Names with a zero byte can't reach the file calls, which take C strings.
  const std::string sectionName = section.c_str();
  const std::string keyName = key.c_str();
  const int32_t fallback = static_cast<int32_t>(size);
  (void)ProfileReadInt(path.c_str(), sectionName.c_str(), keyName.c_str(), fallback);
  const std::string read = ProfileReadString(path.c_str(), sectionName.c_str(), keyName.c_str(), "fallback");
  fuzz::Require(read.size() < ProfileTextBufferSize, "a text read fits the 64-byte buffer");
  if (ProfileEncodingOf(text) == ProfileEncoding::Ansi) {
    const std::optional<std::string_view> inText = ProfileFindValue(text, sectionName, keyName);
    fuzz::Require(read == ProfileCopyValue(inText ? *inText : "fallback", ProfileTextBufferSize),
                  "a file read gives what the finder finds in its text", "[" + sectionName + "] " + keyName);
  }
  const std::optional<std::string_view> found = ProfileFindValue(text, section, key);
  const ProfileIndex index = ProfileIndexOf(text);
  fuzz::Require(ProfileIndexFind(index, section, key) == found, "the index finds what the finder finds",
                "[" + section + "] " + key);
  if (found) {
    const std::string copy = ProfileCopyValue(*found, bufferSize);
    fuzz::Require(bufferSize == 0 ? copy.empty() : copy.size() < bufferSize, "a copy fits its buffer");
    (void)ProfileParseInt(*found);
  }

  // Every key the lister says is read is what the finder finds for its names; a key
  // line without '=' reads as missing.
  for (const ProfileEntry& e : ProfileEntries(text)) {
    fuzz::Require(e.line >= 1, "lines count from 1");
    if (e.isSection || !e.isRead || e.key.empty()) continue;  // an empty name is never asked for
    // Names asked for lose their blanks: a name a NUL ended just after a blank is
    // never found, as under Wine.
    if (fuzz::TrimBlanks(e.key) != e.key || fuzz::TrimBlanks(e.section) != e.section) continue;
    const std::optional<std::string_view> value = ProfileFindValue(text, e.section, e.key);
    fuzz::Require(ProfileIndexFind(index, e.section, e.key) == value, "the index finds a listed key as the finder",
                  "[" + Text(e.section) + "] " + Text(e.key));
    if (e.hasValue) {
      fuzz::Require(value && *value == e.value, "a listed key reads as listed",
                    "[" + Text(e.section) + "] " + Text(e.key) + " = " + Text(e.value));
    } else {
      fuzz::Require(!value, "a key without '=' reads as missing", "[" + Text(e.section) + "] " + Text(e.key));
    }
  }
  return 0;
}
