// The station table: map markers, the station the player stands at, the station
// nearest by road, and switching the stations on and off with the plug-in.
#include "stations/station_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "config/settings.h"
#include "core/numbers.h"
#include "fuel/fuel_state.h"
#include "game/game_ops.h"

std::array<GasStation, StationCount> StationTable = {};
std::string blipName;
int32_t routeStation = -1;
int32_t stationNoteHandle = 0;

namespace {

constexpr int32_t StationSprite = 361;
constexpr int32_t RouteColour = 4;
constexpr const char* TextEntry = "STRING";
constexpr float RoadDistanceBound = 5000.0f;  // metres
constexpr int32_t RoadDistanceBoundMetres = 5000;
// The game's road distance when the road nodes between the points are not loaded (far
// from the player): no answer, not a distance.
constexpr float RoadDistanceFailed = 100000.0f;
// The game measures a road between the road nodes nearest its two points, so the road
// is never shorter than the straight line between the points less the way from each
// point to its node. The way is asked of the game (the node it names for the point):
// the player's once a search, a station's once (stations and roads stay where they
// are). Where the game names no node (none loaded there), the station is asked again
// in later searches, this many a search at most, nearest first.
constexpr int32_t NodeRetriesPerSearch = 10;
// The game's floats against the bound in double: a road answered this much under the
// bound still counts as within it.
constexpr double RoadRounding = 0.5;
// The node query's arguments as the game's own scripts pass them: every kind of road
// node but switched-off ones, heights weighed three times.
constexpr int32_t NodeFlags = 0;
constexpr float NodeHeightWeight = 3.0f;
constexpr float NodeHeightTolerance = 0.0f;

// What the game answered about a station's road, for the coordinates it answered for.
struct StationRoad {
  int32_t x = 0, y = 0, z = 0;
  bool isReachAsked = false;
  bool isReachKnown = false;
  double reach = 0.0;       // metres from the station to its nearest road node
  bool isRoadKnown = false;
  float road = 0.0f;        // the last road distance from the player
};
std::array<StationRoad, StationCount> StationRoads = {};

// The facts kept for a station, forgotten when the record now holds another place.
StationRoad& RoadOf(int32_t index) {
  StationRoad& facts = StationRoads[index];
  const GasStation& station = StationTable[index];
  if (facts.x != station.x || facts.y != station.y || facts.z != station.z) {
    facts = {};
    facts.x = station.x;
    facts.y = station.y;
    facts.z = station.z;
  }
  return facts;
}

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
  StationRoads = {};
  blipName = "Gas Station";
  routeStation = -1;
  stationNoteHandle = 0;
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
// Every existing station, or the enabled ones; a template so that the test per record
// stays inline (the fuel tick runs this every 50 ms over all 100 records).
template <bool IsEveryStation>
static int32_t FindNearPed(GameHandle ped, int32_t radius) {
  const int64_t r = radius;
  int64_t best = r * r;
  int32_t result = -1;
  bool isPlayerRead = false;  // once, and only when a station needs it
  std::optional<WholeMetres> player;
  for (int32_t i = 0; i < StationCount; ++i) {
    const GasStation& station = StationTable[i];
    if (!(IsEveryStation ? station.exists : IsSearched(station))) continue;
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

int32_t FindStationNear(int32_t radius) { return FindNearPed<false>(Fuel.playerPed, radius); }

int32_t FindAnyStationNearPed(GameHandle ped, int32_t radius) { return FindNearPed<true>(ped, radius); }

// Metres from a point to the road node the game names for it; none when it names none.
std::optional<double> ReachOfPoint(float x, float y, float z) {
  GameVector node;
  if (!GetClosestVehicleNode(x, y, z, &node, NodeFlags, NodeHeightWeight, NodeHeightTolerance)) return std::nullopt;
  const double dx = static_cast<double>(node.x) - x;
  const double dy = static_cast<double>(node.y) - y;
  const double dz = static_cast<double>(node.z) - z;
  const double reach = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (std::isnan(reach)) return std::nullopt;
  return reach;
}

// A road distance that is NaN or not below 5000 m never counts; the rest are compared
// in whole metres, ties going to the lower index. The game's road distance is a path
// search, so stations are asked in order of the least road the game could answer for
// them (the straight line less both ways to the road), and the search stops at the
// first that cannot come within a metre of the best road found, nor can any after it:
// the station chosen is the one asking them all would choose, once each station's way
// to the road is known. A station whose road node the game can't name has no road it
// could answer either, and is not asked. The highlighted station is asked first; while
// the game can't answer for it, its last road distance stands in.
int32_t FindNearestStation() {
  struct Candidate {
    double least;  // metres: no road to the station is shorter, but for the player's way
    int32_t index;
  };
  std::array<Candidate, StationCount> candidates;
  // Stations whose way to the road is not known, least = the straight line: never asked
  // from the front, asked in vain from the back.
  std::array<Candidate, StationCount> unknown;
  size_t count = 0;
  size_t neverAsked = 0;
  size_t askedInVain = 0;
  std::optional<GameVector> player;
  for (int32_t i = 0; i < StationCount; ++i) {
    const GasStation& station = StationTable[i];
    if (!IsSearched(station)) continue;
    if (!player) {
      player = GetEntityCoords(Fuel.playerPed, false);
      if (!IsNumberPosition(*player)) return -1;
    }
    const StationRoad& facts = RoadOf(i);
    const double straight = StraightDistance(*player, station);
    if (facts.isReachKnown) {
      candidates[count++] = {straight - facts.reach, i};
    } else if (!facts.isReachAsked) {
      unknown[neverAsked++] = {straight, i};
    } else {
      unknown[StationCount - 1 - askedInVain++] = {straight, i};
    }
  }
  if (!player) return -1;
  int32_t best = RoadDistanceBoundMetres;
  int32_t result = -1;
  const auto consider = [&](float distance, int32_t i) {
    if (!(distance < RoadDistanceBound)) return;
    const int32_t metres = SaturatingTruncate(distance);
    if (metres < best || (metres == best && i < result)) {
      best = metres;
      result = i;
    }
  };
  // Asks the game and keeps the answer; false when it could not answer.
  const auto askRoad = [&](int32_t i) {
    const GasStation& station = StationTable[i];
    const float distance = TravelDistanceBetweenPoints(player->x, player->y, player->z, static_cast<float>(station.x),
                                                       static_cast<float>(station.y), static_cast<float>(station.z));
    if (distance == RoadDistanceFailed || std::isnan(distance)) return false;
    StationRoad& facts = RoadOf(i);
    facts.isRoadKnown = true;
    facts.road = distance;
    consider(distance, i);
    return true;
  };
  const std::optional<double> playerReach = ReachOfPoint(player->x, player->y, player->z);
  const int32_t highlighted = routeStation;
  const bool isHighlightSearched =
      highlighted >= 0 && highlighted < StationCount && IsSearched(StationTable[highlighted]);
  if (isHighlightSearched && !askRoad(highlighted)) {
    // Its last road, unless the player has since gone where no road could be so short.
    const StationRoad& facts = RoadOf(highlighted);
    if (facts.isRoadKnown) {
      double least = StraightDistance(*player, StationTable[highlighted]);
      least -= (facts.isReachKnown ? facts.reach : least) + playerReach.value_or(least);
      consider(static_cast<float>(std::max(static_cast<double>(facts.road), least)), highlighted);
    }
  }
  if (!playerReach) return result;  // no road node at the player: the game answers no road
  // The nearest of those asked in vain, and every one never asked.
  const auto nearer = [](const Candidate& a, const Candidate& b) {
    return a.least < b.least || (a.least == b.least && a.index < b.index);
  };
  const auto vainBegin = unknown.begin() + static_cast<std::ptrdiff_t>(StationCount - askedInVain);
  const size_t retries = std::min(askedInVain, static_cast<size_t>(NodeRetriesPerSearch));
  std::partial_sort(vainBegin, vainBegin + static_cast<std::ptrdiff_t>(retries), unknown.end(), nearer);
  const auto askReach = [&](const Candidate& c) {
    const GasStation& station = StationTable[c.index];
    StationRoad& facts = RoadOf(c.index);
    facts.isReachAsked = true;
    const std::optional<double> reach =
        ReachOfPoint(static_cast<float>(station.x), static_cast<float>(station.y), static_cast<float>(station.z));
    if (!reach) return;
    facts.isReachKnown = true;
    facts.reach = *reach;
    candidates[count++] = {c.least - *reach, c.index};
  };
  for (size_t k = 0; k < neverAsked; ++k) askReach(unknown[k]);
  for (size_t k = 0; k < retries; ++k) askReach(vainBegin[static_cast<std::ptrdiff_t>(k)]);
  // A heap gives the nearest first without sorting the stations never asked.
  const auto farther = [&](const Candidate& a, const Candidate& b) { return nearer(b, a); };
  const auto first = candidates.begin();
  auto end = first + static_cast<std::ptrdiff_t>(count);
  std::make_heap(first, end, farther);
  while (first != end) {
    std::pop_heap(first, end, farther);
    --end;
    const Candidate& c = *end;
    if (c.index == highlighted && isHighlightSearched) continue;
    if (c.least - *playerReach - RoadRounding >= static_cast<double>(best) + 1.0) break;
    askRoad(c.index);
  }
  return result;
}

void SwitchStations(bool active) {
  if (!active) routeStation = -1;
  for (GasStation& station : StationTable) {
    if (!station.exists) continue;
    if (active) {
      station.enabled = true;
      // AUTO's markers come with the next slow tick.
      if (Config.showBlips == BlipsOn) {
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
