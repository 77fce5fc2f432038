// The private-profile (INI) rules applied to a file's text in memory: finding a
// value, turning it into a text or an integer, setting a key, and listing what a
// file holds. Our own file operations (platform/posix) are built on these; the
// settings checker lists files with them. They read a file as the Windows calls do.
//
// Reading, as the Windows calls do it:
// - a line ends at CR, LF or CR LF; blanks (space, tab, VT, FF, CR, LF, Ctrl-Z)
//   around a line, a key and a value are ignored;
// - a UTF-8 byte-order mark is no blank: it belongs to the first line, so a section
//   header there is not one (Notepad's "UTF-8 with BOM" loses its first section);
// - a line starting with '[' and holding a ']' opens a section named by the text up
//   to the first ']' (blanks trimmed, anything after it ignored); a line starting
//   with ';' is a comment; any other line is a key line: the key is the text before
//   the first '=', the value the text after it; a line without '=' is a key without
//   a value, which reads as missing;
// - a section name, key or value ends at its first NUL byte (blanks before it stay),
//   as Wine reads it;
// - lines before the first section belong to a section without a name;
// - names match without regard to ASCII letter case; the first section of a name
//   and the first key of a name in it win, later duplicates are never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The value of key in section, blanks trimmed, or nothing when the section, the key
// or the key's '=' is missing.
std::optional<std::string_view> ProfileFindValue(std::string_view text, std::string_view section,
                                                 std::string_view key);

// The value as read into a buffer of bufferSize bytes (terminating zero included):
// a value enclosed in one pair of matching quotation marks (" or ') loses them, and
// the text is cut to bufferSize - 1 bytes. As on Windows, the closing mark is
// dropped from the buffer's contents, so a quoted value that only just overflows
// loses one more byte. The same for a text of wide characters, as the Windows calls
// copy it before they convert it (bufferSize then counts characters).
template <typename Char>
std::basic_string<Char> ProfileCopyValueOf(std::basic_string_view<Char> value, size_t bufferSize) {
  if (bufferSize == 0) return {};
  bool isQuoted = false;
  if (value.size() > 1 && (value.front() == Char('"') || value.front() == Char('\'')) && value.back() == value.front()) {
    isQuoted = true;
    value.remove_prefix(1);
  }
  std::basic_string<Char> copy(value.substr(0, bufferSize - 1));
  // The closing mark is removed only when the whole rest fitted in the buffer; when
  // it was the character cut off, the last content character goes instead.
  if (isQuoted && bufferSize >= value.size() && !copy.empty()) copy.pop_back();
  return copy;
}
inline std::string ProfileCopyValue(std::string_view value, size_t bufferSize) {
  return ProfileCopyValueOf(value, bufferSize);
}

// Bytes of a text value (the Windows callers' 64-byte buffer) and of an integer
// value (the Windows integer call reads into 30 characters).
inline constexpr size_t ProfileTextBufferSize = 64;
inline constexpr size_t ProfileIntBufferSize = 30;

// An integer value: leading blanks, then an optional '+' or '-', then digits up to
// the first other character, wrapping modulo 2^32. "0x", "0o" and "0b" select
// hexadecimal, octal and binary, as the Windows call does. No digits give 0.
int32_t ProfileParseInt(std::string_view value);

// The text with key in section set to value, less its leading blanks (never read
// back). The key's first line in the section keeps everything up to its '=' (and
// the blanks after it, also when nothing follows them) and its line ending; a
// missing key goes after the last key line of its section (comment lines starting
// with ';' or '#' don't count), a missing section at the end of the text. Added
// lines end in CR LF. Every other byte stays as it was.
std::string ProfileSetValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// Whether ProfileSetValue can write these names and value without breaking the
// file's lines: no CR or LF anywhere, a non-empty section without ']' (a header
// ends at its first), and a non-empty key without '=' that does not start with '[',
// ';' or '#'.
bool IsProfileEntryWritable(std::string_view section, std::string_view key, std::string_view value);

// How a settings file's bytes are written. A file starting with the UTF-16
// byte-order mark (FF FE or FE FF) is UTF-16; any other file is read byte by byte as
// the ANSI code page's text.
enum class ProfileEncoding { Ansi, Utf16Le, Utf16Be };
ProfileEncoding ProfileEncodingOf(std::string_view bytes);
bool StartsWithUtf8Mark(std::string_view bytes);

// A UTF-16 file's text as UTF-8, its byte-order mark left out (and a last odd byte
// dropped); an unpaired surrogate becomes its own three-byte form, so that
// ProfileEncodeUtf16 gives back the lines a write did not change byte for byte.
// ProfileEncodeUtf16 writes the mark first.
std::string ProfileDecodeUtf16(std::string_view bytes, ProfileEncoding encoding);
std::string ProfileEncodeUtf16(std::string_view utf8, ProfileEncoding encoding);

// The ANSI code page of a Western Windows (Windows-1252) and UTF-8. A character the
// code page lacks becomes its best fit, as in the Windows conversion ("\u0141" gives
// "L"), or '?' where it has none; a character past U+FFFF gives "??".
std::string AnsiFromUtf8(std::string_view utf8);
std::string Utf8FromAnsi(std::string_view ansi);

// The length of the UTF-8 sequence starting at text[at] (surrogates in their
// three-byte form included), or 0 when the byte starts none.
size_t Utf8SequenceLength(std::string_view text, size_t at);

// Blanks around a line, a name or a value: space, tab, VT, FF, CR, LF and Ctrl-Z.
bool IsProfileBlankByte(char c);
std::string_view ProfileTrim(std::string_view s);
// Whether two section or key names match as the Windows calls match them: ASCII
// letters in any case, every other byte as it is (blanks too: trim them first).
bool ProfileNamesEqual(std::string_view a, std::string_view b);
// A name starting with ';' or '#': a comment line, which a key added is not put after.
bool IsProfileComment(std::string_view name);

// One section of a file read in one go (ProfileReadSection, platform.h), for a load
// that reads many of its keys: the Windows calls read the whole file for each key.
// Its entries are the section's key lines in file order, each as the single-key reads
// take it, so a lookup gives what ProfileReadInt and ProfileReadString give.
struct ProfileSectionEntry {
  std::string key;         // as the file holds it (UTF-8 for a UTF-16 file)
  bool hasValue = false;   // false: a key line without '=', which reads as missing
  std::string text;        // the text read: at most 63 bytes, quotes dropped, ANSI
  std::string number;      // what the integer is read from (ProfileIntBufferSize); empty reads as missing
};
struct ProfileSection {
  std::vector<ProfileSectionEntry> entries;
};
// The first entry of key (a later one of the same name is never read, as with the
// single-key reads), or the fallback when the key, or its '=', is missing.
int32_t ProfileSectionInt(const ProfileSection& section, std::string_view key, int32_t fallback);
std::string ProfileSectionString(const ProfileSection& section, std::string_view key, const char* fallback);

// One section header or key line of a file, in file order.
struct ProfileEntry {
  size_t line = 0;              // from 1
  bool isSection = false;       // a header; key and value are empty
  std::string_view section;     // the header's name, or the section a key line is in ("" before any)
  std::string_view key;
  bool hasValue = false;        // false: a key line without '=', which reads as missing
  std::string_view value;       // blanks trimmed, quotes kept
  bool isCutAtNul = false;      // the line holds a NUL byte, which ended its key or value
  bool isRead = false;          // false: a repeated section, or a key repeated within its section
};
std::vector<ProfileEntry> ProfileEntries(std::string_view text);

// A text's readable keys by name, for reading many keys of one text: a lookup finds
// what ProfileFindValue finds, without going through the text again. Its views
// point into the text it was made from, which must outlive it and stay unchanged.
struct ProfileIndex {
  // Section and key names as they match, joined by ']' (which no section name holds);
  // no value for a key line without '='.
  std::unordered_map<std::string, std::optional<std::string_view>> values;
};
ProfileIndex ProfileIndexOf(std::string_view text);
std::optional<std::string_view> ProfileIndexFind(const ProfileIndex& index, std::string_view section,
                                                 std::string_view key);
