// The station list in the settings file's [STATIONS] section, and the two station
// commands of the menu. Each command changes one record and writes its key at once.
#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>

#include "config/settings.h"
#include "config/settings_file.h"
#include "core/log.h"
#include "core/numbers.h"
#include "game/game_ops.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "stations/station_table.h"
#include "ui/hud.h"

namespace {

constexpr size_t ShortestEntry = 5;
constexpr int CoordinateWidth = 5;
constexpr int32_t CommandRadius = 30;  // metres

constexpr const char* LimitReachedText = "Limit reached!";
constexpr const char* AlreadyExistsText = "Here already exists a gas station!";
constexpr const char* CreatedText = "Gas station created.";
constexpr const char* NotFoundText = "No gas station found.";
constexpr const char* RemovedText = "Nearest gas station removed.";

// The text after p up to q; p absent starts at the beginning, q absent or not after p
// runs to the end.
std::string_view Piece(std::string_view text, size_t p, size_t q) {
  const size_t begin = p == std::string_view::npos ? 0 : p + 1;
  if (begin > text.size()) return {};
  const bool hasEnd = q != std::string_view::npos && (p == std::string_view::npos || q > p);
  const size_t end = hasEnd ? q : text.size();
  return end > begin ? text.substr(begin, end - begin) : std::string_view();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Base 10 as the C library reads it: leading blanks, a sign, digits up to the first
// other character. A value past the 32-bit range saturates at its bound, as the Windows
// build's 32-bit conversion does. No digits: no value.
CoordinateRead ReadCoordinate(std::string_view piece) {
  size_t i = 0;
  while (i < piece.size() && IsBlank(piece[i])) ++i;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) {
    negative = piece[i] == '-';
    ++i;
  }
  const size_t firstDigit = i;
  int64_t magnitude = 0;
  constexpr int64_t Cap = int64_t{1} << 32;  // beyond either bound already
  for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i) {
    if (magnitude < Cap) magnitude = magnitude * 10 + (piece[i] - '0');
  }
  if (i == firstDigit) return {};
  const int64_t exact = negative ? -magnitude : magnitude;
  const int32_t value = SaturateToInt32(exact);
  return {value, value != exact};
}

void ClearRecord(GasStation& station) {
  station.x = station.y = station.z = 0;
  station.exists = false;
}

// A write that did not reach the file: the change stays for this session, and the
// player learns that it won't outlive it.
void TellIfNotSaved(int32_t index, bool isSaved) {
  NoteStationSaved(index, isSaved);
  if (isSaved) return;
  ReplaceNotification(settingsNoteHandle, SettingsNotSavedText);
  LogFailedSave("station " + StationKey(index));
}

}  // namespace

std::string StationKey(int32_t index) {
  char key[24];
  std::snprintf(key, sizeof key, "coords%02d", index);
  return key;
}

// The section in one read of the file, not a read for each of the hundred keys.
void LoadStations(const std::string& path) {
  const ProfileSection stations = ProfileReadSection(path.c_str(), SectionStations);
  for (int32_t i = 0; i < StationCount; ++i) {
    const std::string value = ProfileSectionString(stations, StationKey(i), "");
    GasStation& station = StationTable[i];
    // A marker made while the plug-in was off would otherwise stay on the map for good.
    RemoveStationBlip(station);
    station = {};
    ParseStationEntry(station, value);
  }
}

bool StationEntryRead::IsValid() const {
  if (isTooShort) return false;
  for (const CoordinateRead& c : coordinates)
    if (!c.value) return false;
  return true;
}

StationEntryRead ReadStationEntry(std::string_view text) {
  StationEntryRead read;
  if (text.size() < ShortestEntry) {
    read.isTooShort = true;
    return read;
  }
  const size_t a = text.find('(');
  const size_t b = text.find('|');
  const size_t c = text.rfind('|');
  const size_t d = text.find(')');
  read.coordinates = {ReadCoordinate(Piece(text, a, b)), ReadCoordinate(Piece(text, b, c)),
                      ReadCoordinate(Piece(text, c, d))};
  return read;
}

void ParseStationEntry(GasStation& station, const std::string& text) {
  const StationEntryRead read = ReadStationEntry(text);
  if (!read.IsValid()) {
    ClearRecord(station);
    return;
  }
  station.x = *read.coordinates[0].value;
  station.y = *read.coordinates[1].value;
  station.z = *read.coordinates[2].value;
  station.exists = true;
}

std::string StationEntryText(const GasStation& station) {
  char value[64];
  std::snprintf(value, sizeof value, "(%*d|%*d|%*d)", CoordinateWidth, station.x, CoordinateWidth, station.y,
                CoordinateWidth, station.z);
  return value;
}

bool SaveStation(const GasStation& station, int32_t index) {
  const std::string& path = SettingsFilePath();
  return WriteIniString(path.c_str(), SectionStations, StationKey(index).c_str(), StationEntryText(station).c_str());
}

// An empty value, never a null one: a null value would delete the key.
bool ClearStationEntry(int32_t index) {
  const std::string& path = SettingsFilePath();
  return WriteIniString(path.c_str(), SectionStations, StationKey(index).c_str(), "");
}

bool SetStationHere(GasStation& station, GameHandle ped) {
  const GameVector p = GetEntityCoords(ped, false);
  if (!IsNumberPosition(p)) return false;
  station.x = SaturatingTruncate(p.x);
  station.y = SaturatingTruncate(p.y);
  station.z = SaturatingTruncate(p.z);
  station.exists = true;
  return true;
}

// The ped is asked for at the command: the commands also run while the plug-in is off,
// when no fuel tick keeps the player's ped.
void CreateStationHere() {
  int32_t n = 0;
  while (n < StationCount && StationTable[n].exists) ++n;
  if (n == StationCount) {
    ReplaceNotification(stationNoteHandle, LimitReachedText);
    return;
  }
  const GameHandle ped = PlayerPedId();
  if (FindAnyStationNearPed(ped, CommandRadius) != -1) {
    ReplaceNotification(stationNoteHandle, AlreadyExistsText);
    return;
  }
  // A position that is not a number is no place: no station, and none of the messages
  // would be true.
  GasStation here;
  if (!SetStationHere(here, ped)) return;
  ReplaceNotification(stationNoteHandle, CreatedText);
  GasStation& station = StationTable[n];
  station = here;
  // A highlight still naming this freed index would hide the new station from the
  // next slow tick's highlight.
  if (routeStation == n) routeStation = -1;
  // Made while the plug-in is off, the station is loaded as those of the file are: no
  // marker until the plug-in is switched on. Under AUTO it gets one at once; the next
  // slow tick takes it off again if the player is not in a vehicle with a tank.
  station.enabled = Config.isActive == 1;
  if (station.enabled && Config.showBlips != BlipsOff) CreateStationBlip(station);
  TellIfNotSaved(n, SaveStation(station, n));
}

void RemoveNearestStation() {
  const int32_t i = FindAnyStationNearPed(PlayerPedId(), CommandRadius);
  if (i == -1) {
    ReplaceNotification(stationNoteHandle, NotFoundText);
    return;
  }
  ReplaceNotification(stationNoteHandle, RemovedText);
  GasStation& station = StationTable[i];
  station.enabled = false;
  RemoveStationBlip(station);
  station.exists = false;
  TellIfNotSaved(i, ClearStationEntry(i));
}
