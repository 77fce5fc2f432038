// The station table: map markers, the station the player stands at, the station
// nearest by road, and switching the station layer on and off with the plug-in.
#include "stations/station_table.h"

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

bool IsSearched(const GasStation& station) { return station.exists && station.enabled; }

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

float StraightDistance(const GameVector& p, const GasStation& station) {
  const double dx = static_cast<double>(station.x) - p.x;
  const double dy = static_cast<double>(station.y) - p.y;
  const double dz = static_cast<double>(station.z) - p.z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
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
int32_t FindStationNearPed(GameHandle ped, int32_t radius) {
  const int64_t r = radius;
  int64_t best = r * r;
  int32_t result = -1;
  bool isPlayerRead = false;  // once, and only when a station needs it
  std::optional<WholeMetres> player;
  for (int32_t i = 0; i < StationCount; ++i) {
    const GasStation& station = StationTable[i];
    if (!IsSearched(station)) continue;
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

int32_t FindStationNear(int32_t radius) { return FindStationNearPed(Fuel.playerPed, radius); }

// A road distance that is NaN or not below 5000 m never counts; the rest are compared
// in whole metres, so ties go to the lower index. The game's failure answer is no answer
// this time: the station already highlighted keeps its highlight while it lies within
// 5000 m in a straight line, so that a route at the edge of the loaded roads does not
// flicker.
int32_t FindNearestStation() {
  int32_t best = RoadDistanceBoundMetres;
  int32_t result = -1;
  bool isHighlightKept = false;
  std::optional<GameVector> player;
  for (int32_t i = 0; i < StationCount; ++i) {
    const GasStation& station = StationTable[i];
    if (!IsSearched(station)) continue;
    if (!player) player = GetEntityCoords(Fuel.playerPed, false);
    if (!IsNumberPosition(*player)) return -1;
    const float distance =
        TravelDistanceBetweenPoints(player->x, player->y, player->z, static_cast<float>(station.x),
                                    static_cast<float>(station.y), static_cast<float>(station.z));
    if (distance == RoadDistanceFailed) {
      if (i == Fuel.routeStation && StraightDistance(*player, station) < RoadDistanceBound) isHighlightKept = true;
      continue;
    }
    if (!(distance < RoadDistanceBound)) continue;
    const int32_t metres = SaturatingTruncate(distance);
    if (metres < best) {
      best = metres;
      result = i;
    }
  }
  return isHighlightKept ? Fuel.routeStation : result;
}

// A file that did not take this session's last save is behind memory: reading it again
// would lose the settings and stations the player kept for the session.
void SetActive(bool active) {
  if (active) {
    if (!IsFileBehind()) LoadAll();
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
