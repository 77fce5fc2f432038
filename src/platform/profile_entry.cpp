// The private-profile rules that the plug-in's own calls need on every platform (the
// rest of profile_text.h is in profile_text.cpp, which Tankora.asi does not link):
// names, the integer read, which entries can be written, and the lookups in a section
// read in one go.
#include <bit>

#include "platform/profile_text.h"

bool IsProfileBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

// The result is a view into the caller's text, not a copy; ParseLine relies on this when it
// derives file offsets from its data pointer.
std::string_view ProfileTrim(std::string_view s) {
  while (!s.empty() && IsProfileBlankByte(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileBlankByte(s.back())) s.remove_suffix(1);
  return s;
}

bool ProfileNamesEqual(std::string_view a, std::string_view b) {
  // Only ASCII letters fold, and MatchName in profile_text.cpp must fold alike, or the index and
  // this comparison would disagree on a name.
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool IsProfileComment(std::string_view name) { return !name.empty() && (name.front() == ';' || name.front() == '#'); }

// Parsing stops at the first character that is no digit of the base: "12abc" gives 12, "abc" gives
// 0, "-0x10" gives -16.
int32_t ProfileParseInt(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
  bool isNegative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    isNegative = value[i] == '-';
    ++i;
  }
  uint32_t base = 10;
  // Two characters must remain, so a lone "0" stays decimal. Prefixes count in lower case only:
  // "0X10" stops at the X and gives 0.
  if (value.size() - i >= 2 && value[i] == '0') {
    const char prefix = value[i + 1];
    if (prefix == 'b') base = 2;
    if (prefix == 'o') base = 8;
    if (prefix == 'x') base = 16;
    if (base != 10) i += 2;
  }
  uint32_t total = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    // 36 is above every digit of every base here, so a character that is neither digit nor letter
    // ends the number.
    uint32_t digit = 36;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'z') digit = static_cast<uint32_t>(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z') digit = static_cast<uint32_t>(c - 'A') + 10;
    if (digit >= base) break;
    // Unsigned arithmetic wraps modulo 2^32 instead of overflowing: "4294967295" ends as -1.
    total = total * base + digit;
  }
  if (isNegative) total = 0u - total;
  return std::bit_cast<int32_t>(total);
}

// Refuses entries that ParseLine would read back as something else; a line break, for one, would
// split the entry in two. An empty value is allowed.
bool IsProfileEntryWritable(std::string_view section, std::string_view key, std::string_view value) {
  const auto hasLineBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  const std::string_view keyName = ProfileTrim(key);
  if (ProfileTrim(section).empty() || keyName.empty()) return false;
  // A header ends at its first ']': a section named with one could not be read back.
  if (section.find(']') != std::string_view::npos) return false;
  // A line is split at its first '=': key "a=b" with value "c" would read back as key "a", value
  // "b=c".
  if (keyName.find('=') != std::string_view::npos) return false;
  return keyName.front() != '[' && !IsProfileComment(keyName);
}

namespace {

const ProfileSectionEntry* FindSectionEntry(const ProfileSection& section, std::string_view key) {
  key = ProfileTrim(key);
  if (key.empty()) return nullptr;
  // The first matching name decides: a key without '=' gives null, as if absent. The pointer lasts
  // only as long as the section's entries.
  for (const ProfileSectionEntry& entry : section.entries)
    if (ProfileNamesEqual(entry.key, key)) return entry.hasValue ? &entry : nullptr;
  return nullptr;
}

}  // namespace

int32_t ProfileSectionInt(const ProfileSection& section, std::string_view key, int32_t fallback) {
  const ProfileSectionEntry* entry = FindSectionEntry(section, key);
  // "k=" has an empty number and gives the fallback, whereas "k=abc" parses to 0.
  return entry == nullptr || entry->number.empty() ? fallback : ProfileParseInt(entry->number);
}

std::string ProfileSectionString(const ProfileSection& section, std::string_view key, const char* fallback) {
  const ProfileSectionEntry* entry = FindSectionEntry(section, key);
  // An empty value is returned as it is, without the fallback; ProfileReadSection has already cut
  // the text to the buffer size.
  if (entry != nullptr) return entry->text;
  return ProfileCopyValue(fallback != nullptr ? fallback : "", ProfileTextBufferSize);
}
