// The settings checker's station list: each coordsNN entry as the station the plug-in
// loads it as (index, x, y, z, with numbers past 32 bits marked), or why its index
// stays free and which "Create Here" will overwrite the line.
#include "settings_check/settings_check_stations.h"

#include "settings_check/settings_check.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>

#include "config/settings_file.h"
#include "model/text_format.h"
#include "stations/station_table.h"

namespace {

constexpr const char* Axes[3] = {"x", "y", "z"};

// Control bytes and bytes that are not UTF-8 as \xNN, as in the rest of the report.
std::string Quoted(const std::string& text) {
  std::ostringstream s;
  s << std::quoted(text);
  return sim::ReadableText(s.str());
}

std::string Coordinates(const StationEntryRead& read) {
  std::string text = "(";
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(*read.coordinates[i].value);
    if (read.coordinates[i].isSaturated) text += " [saturated: the file's number is past the 32-bit range]";
  }
  return text + ")";
}

std::string WhyFree(const StationEntryRead& read) {
  if (read.isTooShort) return "is shorter than 5 characters";
  for (size_t i = 0; i < 3; ++i)
    if (!read.coordinates[i].value) return std::string("has no digits where ") + Axes[i] + " should be";
  return "cannot be read";
}

// Stations nearer each other than "Create Here" lets them be (measured as it does, in
// whole metres): at either one, the refuelling and "Remove Nearest" find the nearer.
void PrintCloseStations(std::ostream& out) {
  constexpr int64_t Apart = 30;  // metres
  for (int32_t i = 0; i < StationCount; ++i) {
    if (!StationTable[i].exists) continue;
    for (int32_t j = i + 1; j < StationCount; ++j) {
      if (!StationTable[j].exists) continue;
      const int64_t d[3] = {int64_t{StationTable[j].x} - StationTable[i].x, int64_t{StationTable[j].y} - StationTable[i].y,
                            int64_t{StationTable[j].z} - StationTable[i].z};
      if (std::llabs(d[0]) >= Apart || std::llabs(d[1]) >= Apart || std::llabs(d[2]) >= Apart) continue;
      const int64_t squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (squared >= Apart * Apart) continue;
      out << "  warning: stations " << i << " and " << j << " are " << sim::Fixed(std::sqrt(static_cast<double>(squared)), 1)
          << " m apart, closer than the 30 m \"Create Here\" keeps between stations\n";
    }
  }
}

}  // namespace

void PrintStations(const std::string& path, std::ostream& out) {
  out << "Stations [STATIONS]\n";
  int32_t firstFree = -1;
  for (int32_t i = 0; i < StationCount && firstFree < 0; ++i)
    if (!StationTable[i].exists) firstFree = i;
  int32_t loaded = 0;
  bool isAnyListed = false;
  for (int32_t i = 0; i < StationCount; ++i) {
    const std::string key = StationKey(i);
    const std::string value = ReadIniString(path.c_str(), SectionStations, key.c_str(), MissingValueMark);
    if (value == MissingValueMark) continue;
    isAnyListed = true;
    const StationEntryRead read = ReadStationEntry(value);
    out << "  " << key << "=" << Quoted(value) << ": ";
    if (StationTable[i].exists) {
      ++loaded;
      out << "station " << i << " at " << Coordinates(read) << "\n";
      continue;
    }
    if (value.empty()) {
      out << "empty: index " << i << " is free";
    } else {
      out << "index " << i << " stays free: the entry " << WhyFree(read);
    }
    if (i == firstFree) {
      out << "; the next \"Create Here\" overwrites this line\n";
    } else {
      out << "; a \"Create Here\" that takes index " << i << " overwrites this line\n";
    }
  }
  if (!isAnyListed) out << "  no entries\n";
  out << "  " << loaded << (loaded == 1 ? " station loads\n" : " stations load\n");
  PrintCloseStations(out);
}
