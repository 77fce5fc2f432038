// profile_batch/: a program of its own; it uses the plug-in's settings and platform code
// only.
//
// tankora-profile-batch: a folder of settings files read and written through the
// plug-in's private-profile calls, every file in this one process. Built for Linux
// (our emulation) and for Windows (the system's own calls, run under Wine), so the two
// can be compared byte for byte on the same files.
//
//   tankora-profile-batch FOLDER COUNT RESULTS
//
// For each file FOLDER/00000.ini to COUNT - 1, in order: every key the plug-in reads,
// with its default (a missing file, section or key gives it) and the plug-in's buffer
// sizes, once key by key and once from each section read in one go ("section" lines,
// as the plug-in's load reads them); then the plug-in's three kinds of write: the settings save (every saved
// integer setting as "N;", its value as the plug-in keeps it), a station entry written
// and one removed (an empty value); then every key again. RESULTS gets one line per
// call, bytes outside printable ASCII written as \xNN.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "stations/station_table.h"

namespace {

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

// The plug-in's key and entry forms, written here again: its own functions live beside
// the station commands, which need the host and the game.
std::string StationKeyName(int32_t index) {
  char key[16];
  std::snprintf(key, sizeof key, "coords%02d", static_cast<int>(index));
  return key;
}

void ReadEveryKey(const std::string& path, const char* when, std::string& out) {
  for (const IntSettingRow& row : IntSettingRows) {
    out += std::string(when) + " int [" + row.section + "] " + row.key + " = " +
           std::to_string(ProfileReadInt(path.c_str(), row.section, row.key, row.defaultValue)) + "\n";
  }
  for (const TextSettingRow& row : TextSettingRows) {
    out += std::string(when) + " text [" + SectionNotifications + "] " + row.key + " = " +
           Escaped(ProfileReadString(path.c_str(), SectionNotifications, row.key, row.defaultValue)) + "\n";
  }
  for (int32_t i = 0; i < StationCount; ++i) {
    const std::string key = StationKeyName(i);
    out += std::string(when) + " text [" + SectionStations + "] " + key + " = " +
           Escaped(ProfileReadString(path.c_str(), SectionStations, key.c_str(), "")) + "\n";
  }
}

// The same keys from one read of each section.
void ReadEverySection(const std::string& path, const char* when, std::string& out) {
  const std::string prefix = std::string(when) + " section ";
  for (const char* section : {SectionGeneral, SectionBar}) {
    const ProfileSection read = ProfileReadSection(path.c_str(), section);
    for (const IntSettingRow& row : IntSettingRows) {
      if (std::string_view(row.section) != section) continue;
      out += prefix + "int [" + row.section + "] " + row.key + " = " +
             std::to_string(ProfileSectionInt(read, row.key, row.defaultValue)) + "\n";
    }
  }
  const ProfileSection notes = ProfileReadSection(path.c_str(), SectionNotifications);
  for (const TextSettingRow& row : TextSettingRows) {
    out += prefix + "text [" + SectionNotifications + "] " + row.key + " = " +
           Escaped(ProfileSectionString(notes, row.key, row.defaultValue)) + "\n";
  }
  const ProfileSection stations = ProfileReadSection(path.c_str(), SectionStations);
  for (int32_t i = 0; i < StationCount; ++i) {
    const std::string key = StationKeyName(i);
    out += prefix + "text [" + SectionStations + "] " + key + " = " + Escaped(ProfileSectionString(stations, key, "")) +
           "\n";
  }
}

void Write(const std::string& path, const char* section, const std::string& key, const std::string& value,
           std::string& out) {
  const bool isWritten = ProfileWriteString(path.c_str(), section, key.c_str(), value.c_str());
  out += "write [" + std::string(section) + "] " + key + " = " + Escaped(value) + ": " +
         (isWritten ? "written" : "refused") + "\n";
}

void RunFile(const std::string& path, int32_t number, std::string& out) {
  ReadEveryKey(path, "read", out);
  ReadEverySection(path, "read", out);
  for (const IntSettingRow& row : IntSettingRows) {
    if (!row.saved) continue;
    const int32_t read = ProfileReadInt(path.c_str(), row.section, row.key, row.defaultValue);
    const int32_t kept = (read < row.min || read > row.max) ? row.defaultValue : read;
    Write(path, row.section, row.key, std::to_string(kept) + ";", out);
  }
  char entry[64];
  std::snprintf(entry, sizeof entry, "(%5d|%5d|%5d)", static_cast<int>(number % 4001 - 2000),
                static_cast<int>(number * 7 % 3001 - 1500), static_cast<int>(number % 97));
  Write(path, SectionStations, StationKeyName(number % StationCount), entry, out);
  Write(path, SectionStations, StationKeyName((number * 7 + 3) % StationCount), "", out);
  ReadEveryKey(path, "again", out);
  ReadEverySection(path, "again", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tankora-profile-batch FOLDER COUNT RESULTS\n");
    return 2;
  }
  const std::string folder = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  std::FILE* results = std::fopen(argv[3], "wb");
  if (results == nullptr || count < 0) {
    std::fprintf(stderr, "tankora-profile-batch: cannot write %s\n", argv[3]);
    return 1;
  }
  for (int32_t number = 0; number < count; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.ini", static_cast<int>(number));
    std::string out = std::string("file ") + name + "\n";
    RunFile(folder + "/" + name, number, out);
    std::fwrite(out.data(), 1, out.size(), results);
  }
  return std::fclose(results) == 0 ? 0 : 1;
}
