// The station table: map markers, the station the player stands at, the station
// nearest by road, and switching the station layer on and off with the plug-in.
#include "stations/station_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "config/settings.h"
#include "config/settings_file.h"
#include "core/numbers.h"
#include "fuel/fuel_state.h"
#include "game/game_ops.h"

std::array<GasStation, StationCount> StationTable = {};
std::string blipName;

namespace {

constexpr int32_t StationSprite = 361;
constexpr int32_t RouteColour = 4;
constexpr const char* TextEntry = "STRING";
constexpr float RoadDistanceBound = 5000.0f;  // metres
constexpr int32_t RoadDistanceBoundMetres = 5000;
// The game's road distance when the road nodes between the points are not loaded (far
// from the player): no answer, not a distance.
constexpr float RoadDistanceFailed = 100000.0f;
// A road between two points is never shorter than the straight line between them less
// the way from each point to the road its route starts or ends on. The player drives
// on a road and stations stand beside one, so both ways together are taken as at most
// this many metres. Were they longer, the search could miss a station the game would
// have found nearer, never pick one it does not answer for.
constexpr double RoadReachMargin = 250.0;

bool IsSearched(const GasStation& station) { return station.exists && station.enabled; }
bool IsExisting(const GasStation& station) { return station.exists; }

// The player's position in whole metres, truncated toward zero.
struct WholeMetres {
  int64_t x, y, z;
};

// None when a coordinate is not a number: such a position is at no station.
std::optional<WholeMetres> PositionInMetres(GameHandle ped) {
  const GameVector p = GetEntityCoords(ped, false);
  if (!IsNumberPosition(p)) return std::nullopt;
  return WholeMetres{SaturatingTruncate(p.x), SaturatingTruncate(p.y), SaturatingTruncate(p.z)};
}

// Metres in a straight line to the station, taken at the point the road query names
// (the station's coordinates as floats).
double StraightDistance(const GameVector& p, const GasStation& station) {
  const double dx = static_cast<double>(static_cast<float>(station.x)) - p.x;
  const double dy = static_cast<double>(static_cast<float>(station.y)) - p.y;
  const double dz = static_cast<double>(static_cast<float>(station.z)) - p.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

bool IsNumberPosition(const GameVector& p) { return !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z); }

void ResetStationTable() {
  StationTable = {};
  blipName = "Gas Station";
}

void CreateStationBlip(GasStation& station) {
  if (station.hasBlip) return;
  station.blip = AddBlipForCoord(static_cast<float>(station.x), static_cast<float>(station.y),
                                 static_cast<float>(station.z));
  SetBlipSprite(station.blip, StationSprite);
  SetBlipAsShortRange(station.blip, true);
  const std::string name = blipName;
  BeginBlipName(TextEntry);
  AddTextComponentString(name.c_str());
  EndBlipName(station.blip);
  station.hasBlip = true;
}

void ShowStationBlip(GasStation& station, bool show) {
  if (!station.exists) return;
  if (show) {
    CreateStationBlip(station);
  } else {
    RemoveStationBlip(station);
  }
}

void RemoveStationBlip(GasStation& station) {
  if (!station.hasBlip) return;
  RemoveBlip(&station.blip);
  station.hasBlip = false;
}

// Only a station with a marker is touched: once its marker is gone the handle may
// belong to another marker of the game's.
void SetStationRoute(GasStation& station, bool highlight, bool route) {
  if (highlight && station.exists) CreateStationBlip(station);
  if (!station.hasBlip) return;
  SetBlipFlashes(station.blip, highlight);
  SetBlipRoute(station.blip, route);
  SetBlipRouteColour(station.blip, RouteColour);
}

// Whole-metre differences in 64 bits. A station that lies the radius or more away on
// one axis can't be within it, and skipping it keeps the squares small (a hand-edited
// station can be 2^32 metres off).
static int32_t FindNearPed(GameHandle ped, int32_t radius, bool (*isSearched)(const GasStation&)) {
  const int64_t r = radius;
  int64_t best = r * r;
  int32_t result = -1;
  bool isPlayerRead = false;  // once, and only when a station needs it
  std::optional<WholeMetres> player;
  for (int32_t i = 0; i < StationCount; ++i) {
    const GasStation& station = StationTable[i];
    if (!isSearched(station)) continue;
    if (!isPlayerRead) {
      player = PositionInMetres(ped);
      isPlayerRead = true;
    }
    if (!player) return -1;
    const int64_t dx = station.x - player->x;
    const int64_t dy = station.y - player->y;
    const int64_t dz = station.z - player->z;
    if (std::llabs(dx) >= r || std::llabs(dy) >= r || std::llabs(dz) >= r) continue;
    const int64_t d = dx * dx + dy * dy + dz * dz;
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

int32_t FindStationNear(int32_t radius) { return FindNearPed(Fuel.playerPed, radius, IsSearched); }

int32_t FindAnyStationNearPed(GameHandle ped, int32_t radius) { return FindNearPed(ped, radius, IsExisting); }

// A road distance that is NaN or not below 5000 m never counts; the rest are compared
// in whole metres, ties going to the lower index. The game's road distance is a path
// search, so stations are asked in order of their straight-line distance and the
// search stops at the first that cannot come within a metre of the best found by road
// even with the margin (nor can any after it): the station chosen is the one asking
// them all would choose. The highlighted station is asked first, since a failed answer
// for it keeps it whatever the others answer.
int32_t FindNearestStation() {
  struct Candidate {
    double straight;  // metres
    int32_t index;
  };
  std::array<Candidate, StationCount> candidates;
  size_t count = 0;
  std::optional<GameVector> player;
  for (int32_t i = 0; i < StationCount; ++i) {
    const GasStation& station = StationTable[i];
    if (!IsSearched(station)) continue;
    if (!player) {
      player = GetEntityCoords(Fuel.playerPed, false);
      if (!IsNumberPosition(*player)) return -1;
    }
    candidates[count++] = {StraightDistance(*player, station), i};
  }
  int32_t best = RoadDistanceBoundMetres;
  int32_t result = -1;
  const auto roadDistance = [&](int32_t i) {
    const GasStation& station = StationTable[i];
    return TravelDistanceBetweenPoints(player->x, player->y, player->z, static_cast<float>(station.x),
                                       static_cast<float>(station.y), static_cast<float>(station.z));
  };
  const auto consider = [&](float distance, int32_t i) {
    if (!(distance < RoadDistanceBound)) return;
    const int32_t metres = SaturatingTruncate(distance);
    if (metres < best || (metres == best && i < result)) {
      best = metres;
      result = i;
    }
  };
  const int32_t highlighted = Fuel.routeStation;
  const bool isHighlightSearched =
      highlighted >= 0 && highlighted < StationCount && IsSearched(StationTable[highlighted]);
  if (isHighlightSearched) {
    const float distance = roadDistance(highlighted);
    if (distance == RoadDistanceFailed) {
      if (static_cast<float>(StraightDistance(*player, StationTable[highlighted])) < RoadDistanceBound)
        return highlighted;
    } else {
      consider(distance, highlighted);
    }
  }
  // A heap gives the nearest first without sorting the stations never asked.
  const auto farther = [](const Candidate& a, const Candidate& b) {
    return a.straight > b.straight || (a.straight == b.straight && a.index > b.index);
  };
  const auto first = candidates.begin();
  auto end = first + static_cast<std::ptrdiff_t>(count);
  std::make_heap(first, end, farther);
  while (first != end) {
    std::pop_heap(first, end, farther);
    --end;
    const Candidate& c = *end;
    if (c.index == highlighted && isHighlightSearched) continue;
    if (c.straight - RoadReachMargin >= static_cast<double>(best) + 1.0) break;
    const float distance = roadDistance(c.index);
    if (distance != RoadDistanceFailed) consider(distance, c.index);
  }
  return result;
}

void SetActive(bool active) {
  if (active && !IsFileBehind()) LoadAll();
  ApplyActive(active);
}

void ApplyActive(bool active) {
  if (active) {
    Config.isActive = 1;
  } else {
    Fuel.routeStation = -1;
    // Armed before the switch off, the help would start a pour at the first fuel tick
    // after switching on, whatever the player holds or faces by then.
    Fuel.jerryCanHelpVisible = false;
  }
  for (GasStation& station : StationTable) {
    if (!station.exists) continue;
    if (active) {
      station.enabled = true;
      if (Config.showBlips == 1) {
        CreateStationBlip(station);
      } else {
        RemoveStationBlip(station);
      }
    } else if (station.enabled) {
      station.enabled = false;
      RemoveStationBlip(station);
    }
  }
}
