// The station table, its map markers, the station the player stands at and the
// station nearest by road; the station list in the settings file and its editing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/game_ops.h"

struct GasStation {
  bool exists = false;   // the record holds a station
  bool enabled = false;  // takes part in both searches; never set without exists
  int32_t blip = 0;      // marker handle, meaningful only while hasBlip
  int32_t x = 0;         // world position, whole metres
  int32_t y = 0;
  int32_t z = 0;
  bool hasBlip = false;
};

inline constexpr int32_t StationCount = 100;
// Indexed 0..99; the index names a station in its key, the searches and routeStation.
// Written by the station commands, LoadStations and SwitchStations; emptied by the
// load-time set-up.
extern std::array<GasStation, StationCount> StationTable;

// Name given to new markers; LoadAll copies noteBlip into it.
extern std::string blipName;
// The highlighted station (its marker flashing, with the route while showRoute is 1),
// -1 for none. Written by the low-fuel watch, the station commands and SwitchStations.
extern int32_t routeStation;
// The station commands' notification slot, 0 when empty.
extern int32_t stationNoteHandle;

inline constexpr const char* SectionStations = "STATIONS";

// Empties the table and forgets the highlight and the slot.
void ResetStationTable();

// Markers: sprite 361, short range, named blipName; at most one per record.
void CreateStationBlip(GasStation& station);
void ShowStationBlip(GasStation& station, bool show);
// Removes the marker, if the station has one (whether or not it exists).
void RemoveStationBlip(GasStation& station);
// Flashing and route on the station's marker (created first when highlighting).
void SetStationRoute(GasStation& station, bool highlight, bool route);

// False when a coordinate is NaN: such a position is at no station and near none.
bool IsNumberPosition(const GameVector& p);

// The enabled station within radius metres of the player (squared whole-metre
// distance below radius squared), lowest index on a tie, or -1.
int32_t FindStationNear(int32_t radius);
// The existing station within radius metres of the given ped, enabled or not: the station
// commands, which work with the plug-in on or off, pass the player's ped of the moment.
int32_t FindAnyStationNearPed(GameHandle ped, int32_t radius);
// The enabled station nearest by road within 5000 m, or -1; the highlighted station when
// the game could not answer for it this time.
int32_t FindNearestStation();

// With the plug-in switched on, every existing station takes part in the searches, with
// a marker in the showBlips mode; switched off, none does, and the markers and the
// highlight go.
void SwitchStations(bool active);

// "coords00" .. "coords99".
std::string StationKey(int32_t index);
// Reads every coordsNN entry into the table; the last step of LoadAll.
void LoadStations(const std::string& path);
// The records that hold a station (the log's count of those loaded).
inline int32_t CountStations() {
  int32_t stations = 0;
  for (const GasStation& s : StationTable) stations += s.exists ? 1 : 0;
  return stations;
}
// One coordinate of an entry as read: none when its piece has no digits; saturated when
// the number lay past the 32-bit range and was read as the nearer bound.
struct CoordinateRead {
  std::optional<int32_t> value;
  bool isSaturated = false;
};
struct StationEntryRead {
  bool isTooShort = false;  // under five characters: nothing else is read
  std::array<CoordinateRead, 3> coordinates;  // x, y, z
  bool IsValid() const;
};
StationEntryRead ReadStationEntry(std::string_view text);
// Lenient reader of "(x|y|z)"; an entry it can't read leaves the record free.
void ParseStationEntry(GasStation& station, const std::string& text);
// "(x|y|z)", each number right-aligned to at least five characters.
std::string StationEntryText(const GasStation& station);
// False when the file could not be written.
bool SaveStation(const GasStation& station, int32_t index);
bool ClearStationEntry(int32_t index);
// The ped's position in whole metres, truncated toward zero (saturating); sets exists.
// False, the record untouched, when the position is not a number.
bool SetStationHere(GasStation& station, GameHandle ped);
// The menu's "Create Here" and "Remove Nearest".
void CreateStationHere();
void RemoveNearestStation();
