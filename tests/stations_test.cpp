// Gas stations: the list in the settings file, map markers in each mode, the station
// the player stands at, the station nearest by road, and the two station commands.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_file.h"
#include "core/loop.h"
#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "stations/station_table.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace fuel_test;

constexpr const char* NotSaved = "Settings could not be saved to DrelinTankora.ini.";

// A probe plug-in beside the settings file, the player on foot at pos; the first
// frame loads everything and switches the plug-in on (or off) as the script does.
std::unique_ptr<sim::Sim> Start(const std::string& ini, json pos = {0, 0, 0}, bool loadAndSwitch = true) {
  json scenario = {{"ini", ini}, {"player", {{"pos", pos}}}, {"roadNodes", 0}};
  auto s = std::make_unique<sim::Sim>(scenario, ProbeOptions());
  if (loadAndSwitch) {
    OnScript(*s, [] {
      LoadAll();
      Fuel.playerPed = PlayerPedId();
      SetActive(Config.isActive == 1);
    });
  }
  return s;
}

void MovePlayer(sim::Sim& s, float x, float y, float z) { s.world().player.pos = {x, y, z}; }

// The texts of the notifications in the feed now.
std::vector<std::string> Feed(const sim::Sim& s) {
  std::vector<std::string> out;
  for (const auto& n : s.world().notifications) out.push_back(n.text);
  return out;
}

std::string Stations(const std::string& lines) { return "[STATIONS]\r\n" + lines; }

// ---- the file ----

struct EntryCase {
  const char* value;
  std::optional<std::array<int32_t, 3>> station;  // none: the index stays free
};

TEST(StationFile, EntriesAreReadLeniently) {
  constexpr int32_t Max = std::numeric_limits<int32_t>::max();
  constexpr int32_t Min = std::numeric_limits<int32_t>::min();
  const EntryCase cases[] = {
      {"(1|2|3)", std::array{1, 2, 3}},
      {"( 1 | 2 | 3 )", std::array{1, 2, 3}},
      {"1|2|3", std::array{1, 2, 3}},
      {"(  -70|    5|   29)", std::array{-70, 5, 29}},
      {"(1|2)", std::array{1, 2, 2}},          // one '|': y and z read the same number
      {"(+4|5x|6) trailing", std::array{4, 5, 6}},
      {"(1|2", std::nullopt},                  // shorter than five characters
      {"(a|2|3)", std::nullopt},
      {"(1|2|)", std::nullopt},
      {"", std::nullopt},
      // Past 32 bits: saturated at the bounds, as the Windows build reads them.
      {"(99999999999|-99999999999|2147483648)", std::array{Max, Min, Max}},
      {"(1|99999999999999999999999999999999|3)", std::array{1, Max, 3}},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.value);
    auto s = Start(Stations(std::string("coords05=") + c.value + "\r\n"));
    const GasStation& station = StationTable[5];
    ASSERT_EQ(station.exists, c.station.has_value());
    const auto& blips = s->world().blips;
    if (!c.station) {
      EXPECT_TRUE(blips.empty());
      continue;
    }
    EXPECT_EQ(station.x, (*c.station)[0]);
    EXPECT_EQ(station.y, (*c.station)[1]);
    EXPECT_EQ(station.z, (*c.station)[2]);
    ASSERT_EQ(blips.size(), 1u);  // showBlips ON: the loaded station is on the map
    EXPECT_EQ(blips.begin()->second.pos.x, static_cast<float>((*c.station)[0]));
    EXPECT_EQ(blips.begin()->second.sprite, 361);
    EXPECT_TRUE(blips.begin()->second.shortRange);
    EXPECT_EQ(blips.begin()->second.name, "Gas Station");
  }
}

struct SaveCase {
  const char* name;
  int32_t before;  // stations already in the file, at indices 0..before-1
  float x, y, z;
  const char* key;
  const char* value;
};

// "Create Here" writes its one key; every other line of the file stays byte for byte.
TEST(StationFile, ACreatedStationIsWrittenInTheFileFormat) {
  const SaveCase cases[] = {
      {"padded", 0, -70.7f, 5.9f, 29.2f, "coords00", "(  -70|    5|   29)"},
      {"five or more characters unpadded", 0, -12345.5f, 123456.0f, -0.7f, "coords00", "(-12345|123456|    0)"},
      {"index 7", 7, 5000.0f, 0.0f, 0.0f, "coords07", "( 5000|    0|    0)"},
      {"index 42", 42, 5000.0f, 0.0f, 0.0f, "coords42", "( 5000|    0|    0)"},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string entries;
    for (int32_t i = 0; i < c.before; ++i) entries += StationKey(i) + "=(" + std::to_string(i * 100) + "|0|0)\r\n";
    const std::string head = "; my stations\r\n[GENERAL]\r\nfuelTime = 3 ;fast\r\n\r\n" + Stations(entries);
    const std::string tail = "[other]\r\nkeep=me\r\n";
    auto s = Start(head + tail, {c.x, c.y, c.z});
    OnScript(*s, [] { CreateStationHere(); });
    EXPECT_EQ(test_files::ReadBytes(s->SettingsPath()),
              head + c.key + "=" + c.value + "\r\n" + tail);
    EXPECT_EQ(Feed(*s), std::vector<std::string>{"Gas station created."});
  }
}

TEST(StationFile, RemovalWritesAnEmptyValueAndTheIndexIsReusedFirst) {
  std::string entries;
  for (int32_t i = 0; i < 5; ++i) entries += StationKey(i) + "=(" + std::to_string(i * 100) + "|0|0)\r\n";
  auto s = Start(Stations(entries), {200, 0, 0});
  OnScript(*s, [] { RemoveNearestStation(); });
  std::string expected = Stations(entries);
  expected.replace(expected.find("coords02=(200|0|0)"), 18, "coords02=");
  EXPECT_EQ(test_files::ReadBytes(s->SettingsPath()), expected);
  EXPECT_EQ(s->world().blips.size(), 4u);

  MovePlayer(*s, 1000, 0, 0);
  OnScript(*s, [] { CreateStationHere(); });
  expected.replace(expected.find("coords02="), 9, "coords02=( 1000|    0|    0)");
  EXPECT_EQ(test_files::ReadBytes(s->SettingsPath()), expected);

  // A fresh load of that file finds the same five stations.
  auto again = Start(test_files::ReadBytes(s->SettingsPath()));
  EXPECT_EQ(StationTable[2].x, 1000);
  EXPECT_EQ(again->world().blips.size(), 5u);
}

// ---- the commands ----

TEST(StationCommands, CreationIsRefusedWithin30MetresAndAtTheLimit) {
  auto s = Start(Stations("coords00=(0|0|0)\r\n"), {29.9f, 0, 0});
  OnScript(*s, [] { CreateStationHere(); });  // 29 m away: d = 841
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"Here already exists a gas station!"});
  MovePlayer(*s, 30.0f, 0, 0);  // d = 900 is not below 900
  OnScript(*s, [] { CreateStationHere(); });
  // Each station message replaces the one before.
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"Gas station created."});
  EXPECT_EQ(StationTable[1].x, 30);
  EXPECT_TRUE(StationTable[1].enabled);

  // Fill the table; the 101st is refused and the file keeps its 100 entries.
  for (int32_t i = 2; i < StationCount; ++i) {
    MovePlayer(*s, 100.0f * static_cast<float>(i), 0, 0);
    OnScript(*s, [] { CreateStationHere(); });
  }
  EXPECT_EQ(s->world().blips.size(), 100u);
  MovePlayer(*s, -5000, 0, 0);
  const std::string file = test_files::ReadBytes(s->SettingsPath());
  OnScript(*s, [] { CreateStationHere(); });
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"Limit reached!"});
  EXPECT_EQ(test_files::ReadBytes(s->SettingsPath()), file);
}

TEST(StationCommands, RemovalFindsOnlyAStationWithin30Metres) {
  auto s = Start(Stations("coords03=(0|0|0)\r\n"), {0, 30, 0});
  const std::string file = test_files::ReadBytes(s->SettingsPath());
  OnScript(*s, [] { RemoveNearestStation(); });
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"No gas station found."});
  EXPECT_EQ(test_files::ReadBytes(s->SettingsPath()), file);
  MovePlayer(*s, 0, 29.9f, 0);
  OnScript(*s, [] { RemoveNearestStation(); });
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"Nearest gas station removed."});
  EXPECT_FALSE(StationTable[3].exists);
  EXPECT_TRUE(s->world().blips.empty());
}

// Switched off from the start, no fuel tick has asked for the player's ped: the
// commands ask for it themselves. They see the loaded stations, which are not enabled:
// one blocks a second beside it and can be removed. A station made meanwhile gets no
// marker until the plug-in is switched on, which gives each station of the file one.
TEST(StationCommands, WorkWhileThePluginIsOff) {
  auto s = Start("[GENERAL]\r\nisActive=0\r\n" + Stations("coords00=(10|0|0)\r\ncoords01=(500|0|0)\r\n"), {0, 0, 0},
                 false);
  OnScript(*s, [] {
    LoadAll();
    SetActive(Config.isActive == 1);
  });
  ASSERT_EQ(Fuel.playerPed, 0);
  MovePlayer(*s, 1234.5f, -42.9f, 7.0f);
  OnScript(*s, [] { RemoveNearestStation(); });
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"No gas station found."});
  MovePlayer(*s, 12.5f, -2.9f, 0.0f);  // 2.5 m from the loaded station
  OnScript(*s, [] { CreateStationHere(); });
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"Here already exists a gas station!"});
  MovePlayer(*s, 80.5f, -2.9f, 0.0f);
  OnScript(*s, [] { CreateStationHere(); });
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"Gas station created."});
  EXPECT_NE(test_files::ReadBytes(s->SettingsPath()).find("coords02=(   80|   -2|    0)"), std::string::npos);
  EXPECT_TRUE(s->world().blips.empty()) << "no marker while the plug-in is off";
  MovePlayer(*s, 495.0f, 0.0f, 0.0f);
  OnScript(*s, [] { RemoveNearestStation(); });
  EXPECT_EQ(Feed(*s), std::vector<std::string>{"Nearest gas station removed."});
  EXPECT_EQ(test_files::ReadBytes(s->SettingsPath()).find("coords01=(  500"), std::string::npos);

  OnScript(*s, [] { SetActive(true); });
  EXPECT_EQ(s->world().blips.size(), 2u);  // the two stations left in the file, one marker each
  EXPECT_EQ(Config.isActive, 1);
}

// The same through the menu, as both hosts run it.
TEST(StationCommands, SeeTheStationsOfTheFileWithModOff) {
  sim::Sim s(sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/stations_commands_with_mod_off.json"));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& shots = s.Snapshots();
  ASSERT_EQ(shots.size(), 3u);
  const auto notes = [&](size_t i) {
    std::vector<std::string> out;
    for (const json& n : shots[i]["notifications"]) out.push_back(n["text"]);
    return out;
  };
  EXPECT_EQ(notes(0), std::vector<std::string>{"Here already exists a gas station!"});
  EXPECT_EQ(shots[0]["settings"].get<std::string>().find("coords01"), std::string::npos);
  EXPECT_EQ(notes(1), std::vector<std::string>{"Gas station created."});
  EXPECT_NE(shots[1]["settings"].get<std::string>().find("coords01=(    0| -103|    0)"), std::string::npos);
  EXPECT_EQ(notes(2), std::vector<std::string>{"Nearest gas station removed."});
  EXPECT_EQ(shots[2]["settings"].get<std::string>().find("coords00=("), std::string::npos);
  for (const json& shot : shots) EXPECT_TRUE(shot["blips"].empty()) << shot["snapshot"];
}

TEST(StationCommands, AFailedWriteKeepsTheChangeForTheSessionAndSaysSo) {
  auto s = Start(Stations(""), {50, 0, 0});
  fs::remove(s->SettingsPath());
  fs::create_directories(s->SettingsPath() / "in the way");
  OnScript(*s, [] { CreateStationHere(); });
  EXPECT_EQ(Feed(*s), (std::vector<std::string>{"Gas station created.", NotSaved}));
  EXPECT_TRUE(StationTable[0].exists);
  EXPECT_EQ(s->world().blips.size(), 1u);
  OnScript(*s, [] { RemoveNearestStation(); });
  EXPECT_EQ(Feed(*s), (std::vector<std::string>{"Nearest gas station removed.", NotSaved}));
  EXPECT_FALSE(StationTable[0].exists);
  EXPECT_EQ(s->Calls("DrawNotification").size(), 4u);  // told once per command
}

// A position that is not a number is near no station: "Create Here" makes and says
// nothing (no message would be true), "Remove Nearest" finds none; the file and the
// markers stay as they were.
TEST(StationCommands, APositionThatIsNotANumberIsNoPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    auto s = Start(Stations("coords00=(3|3|0)\r\n"));
    const std::string file = test_files::ReadBytes(s->SettingsPath());
    MovePlayer(*s, axis == 0 ? nan : 0.0f, axis == 1 ? nan : 0.0f, axis == 2 ? nan : 0.0f);
    int32_t near = -2;
    OnScript(*s, [&] {
      near = FindStationNear(13);
      CreateStationHere();
    });
    EXPECT_EQ(near, -1);
    EXPECT_TRUE(Feed(*s).empty());
    EXPECT_FALSE(StationTable[1].exists);
    OnScript(*s, [] { RemoveNearestStation(); });
    EXPECT_EQ(Feed(*s), std::vector<std::string>{"No gas station found."});
    EXPECT_TRUE(StationTable[0].exists);
    EXPECT_EQ(test_files::ReadBytes(s->SettingsPath()), file);
    EXPECT_EQ(s->Calls("AddBlipForCoord").size(), 1u);
    EXPECT_TRUE(s->Calls("RemoveBlip").empty());
  }
}

// ---- the searches ----

struct NearCase {
  const char* name;
  std::vector<std::array<int32_t, 3>> stations;  // at indices 0, 1, ...
  float px, py, pz;
  int32_t radius;
  int32_t expected;
};

TEST(StationSearch, StandingAtAStationInWholeMetres) {
  constexpr int32_t Max = std::numeric_limits<int32_t>::max();
  const NearCase cases[] = {
      {"d = 168 at 13 m", {{10, 8, 2}}, 0, 0, 0, 13, 0},
      {"d = 169 at 13 m", {{12, 4, 3}}, 0, 0, 0, 13, -1},
      {"d = 899 at 30 m", {{29, 7, 3}}, 0, 0, 0, 30, 0},
      {"d = 900 at 30 m", {{30, 0, 0}}, 0, 0, 0, 30, -1},
      {"-0.7 counts as 0", {{-12, 5, 0}}, -0.7f, 0, 0, 13, -1},
      {"-12.9 counts as -12", {{0, 0, 0}}, -12.9f, 0, 0, 13, 0},
      {"a tie goes to the lower index", {{5, 0, 0}, {-5, 0, 0}}, 0, 0, 0, 13, 0},
      {"the closer one wins", {{6, 0, 0}, {-5, 0, 0}}, 0, 0, 0, 13, 1},
      {"height counts", {{0, 0, 13}}, 0, 0, 0, 13, -1},
      // Far off the map: a square of the difference overflowed 32 bits.
      {"65536 m away", {{65536, 0, 0}}, 0, 0, 0, 13, -1},
      {"2^31 - 1 away", {{Max, 0, 0}, {0, Max, 0}}, 0, 0, 0, 30, -1},
      {"2^31 - 1 the other way", {{0, 0, 0}}, 3e9f, 0, 0, 13, -1},
      {"2^31 - 1 below", {{0, 0, std::numeric_limits<int32_t>::min()}}, 0, 0, 3e9f, 13, -1},
  };
  for (const NearCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string entries;
    for (size_t i = 0; i < c.stations.size(); ++i) {
      GasStation st;
      st.x = c.stations[i][0];
      st.y = c.stations[i][1];
      st.z = c.stations[i][2];
      entries += StationKey(static_cast<int32_t>(i)) + "=" + StationEntryText(st) + "\r\n";
    }
    auto s = Start(Stations(entries), {c.px, c.py, c.pz});
    int32_t found = -2;
    OnScript(*s, [&] { found = FindStationNear(c.radius); });
    EXPECT_EQ(found, c.expected);
    // One position read for the whole search.
    EXPECT_EQ(CallsWith(*s, "GetEntityCoords", 0, s->world().player.ped).size(), 1u);
  }
}

struct RoadCase {
  const char* name;
  float playerX;
  float roadFactor;
  int32_t expected;
};

TEST(StationSearch, NearestByRoadWithin5000Metres) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const RoadCase cases[] = {
      {"4999.9 m counts", 0.1f, 1.0f, 0},
      {"5000.0 m does not", 0.0f, 1.0f, -1},
      {"not a number", 0.0f, nan, -1},
      {"3e9 m", 0.0f, 600000.0f, -1},
      {"infinite", 0.0f, std::numeric_limits<float>::infinity(), -1},
  };
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Start(Stations("coords00=(5000|0|0)\r\n"), {c.playerX, 0, 0});
    s->world().roadFactor = c.roadFactor;
    int32_t found = -2;
    OnScript(*s, [&] { found = FindNearestStation(); });
    EXPECT_EQ(found, c.expected);
  }

  // Whole metres decide, and the lower index wins a tie: 9.5 m and 9.5 m tie at 9,
  // then 8.5 m beats both. One position read per search; the stations at 9.5 m are not
  // asked once a road of 8 m is known.
  for (const bool withCloser : {false, true}) {
    SCOPED_TRACE(withCloser);
    std::string entries = "coords00=(10|0|0)\r\ncoords01=(-9|0|0)\r\n";
    if (withCloser) entries += "coords02=(-8|0|0)\r\n";
    auto s = Start(Stations(entries), {0.5f, 0, 0});
    s->world().roadFactor = 1.0f;
    int32_t found = -2;
    OnScript(*s, [&] { found = FindNearestStation(); });
    EXPECT_EQ(found, withCloser ? 2 : 0);
    EXPECT_EQ(CallsWith(*s, "GetEntityCoords", 0, s->world().player.ped).size(), 1u);
    EXPECT_EQ(s->Calls("TravelDistanceBetweenPoints").size(), withCloser ? 1u : 2u);
  }
}

// The game measures a road between the road nodes nearest its ends, so off the road it
// can be shorter than the straight line. Two such: 5260 m in a straight line and 4997 m
// by road; 800 m by road behind 900 m by road, 1442 m against 1029 m in a straight line.
TEST(StationSearch, ARoadShorterThanTheStraightLineCounts) {
  struct OffRoadCase {
    const char* name;
    std::array<float, 2> player;
    std::string entries;
    int32_t expected;
  };
  const OffRoadCase cases[] = {
      {"5260 m straight, 4997 m by road", {2000, 821}, "coords00=( 6997| -821|    0)\r\n", 0},
      {"800 m by road beats 900 m", {2000, 500}, "coords00=( 2900|    0|    0)\r\ncoords01=( 1200| -700|    0)\r\n",
       1},
  };
  for (const OffRoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Start(Stations(c.entries), {c.player[0], c.player[1], 0});
    s->world().roadFactor = 1.0f;
    s->world().roadGrid = 4000.0f;  // roads along x = 0, 4000, 8000 ... and y = 0, 4000 ...
    int32_t found = -2;
    OnScript(*s, [&] { found = FindNearestStation(); });
    EXPECT_EQ(found, c.expected);
  }
}

// The search asks stations in order of the least road the game could answer for them
// and stops once none left can beat the best road found: it chooses the station that
// asking every station chooses. Here the player and the stations stand off the roads
// of a grid (roads up to half the spacing shorter at each end than the straight line),
// roads take detours from 0 to 1500 m that put them out of the straight lines' order,
// the road nodes are loaded everywhere or only around the player, with or without a
// highlighted station.
TEST(StationSearch, ChoosesAsAskingEveryStation) {
  std::mt19937 random(22);
  std::uniform_int_distribution<int32_t> grid(-60, 60);  // x 100 m
  std::uniform_real_distribution<float> offset(-400.0f, 400.0f);
  std::uniform_int_distribution<int32_t> index(-1, StationCount - 1);
  uint64_t asked = 0;
  uint64_t searched = 0;
  for (const float roadGrid : {300.0f, 1000.0f}) {
    for (const float roadFactor : {1.0f, 1.25f}) {
      SCOPED_TRACE(testing::Message() << roadGrid << " m grid, road factor " << roadFactor);
      sim::SimOptions untraced = ProbeOptions();  // the road answers are counted by the model
      untraced.keepTrace = false;
      auto s = std::make_unique<sim::Sim>(json{{"roadNodes", 0}}, untraced);
      OnScript(*s, [] {
        LoadAll();
        Fuel.playerPed = PlayerPedId();
        SetActive(true);
      });
      s->world().roadGrid = roadGrid;
      s->world().roadFactor = roadFactor;
      s->world().roadDetour = [](const sim::Vec3& to) {
        static const double detours[] = {0.0, 0.0, 0.0, 100.0, 250.0, 500.0, 1500.0};
        const uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(to.x)) * 73856093u ^
                           static_cast<uint32_t>(static_cast<int32_t>(to.y)) * 19349663u;
        return detours[h % 7];
      };
      for (int layout = 0; layout < 20; ++layout) {
        SCOPED_TRACE(layout);
        const bool spread = layout % 2 == 0;  // else crowded into 2.4 km around the player
        s->world().roadNodesRadius = layout % 4 < 2 ? 0.0f : 3000.0f;
        const float px = 100.0f * static_cast<float>(grid(random) / 2) + offset(random);
        const float py = 100.0f * static_cast<float>(grid(random) / 2) + offset(random);
        MovePlayer(*s, px, py, 0.0f);
        for (GasStation& station : StationTable) {
          station = {};
          station.exists = station.enabled = random() % 10 != 0;
          const int32_t scale = spread ? 100 : 20;
          station.x = static_cast<int32_t>(px + offset(random)) + scale * grid(random);
          station.y = static_cast<int32_t>(py + offset(random)) + scale * grid(random);
        }
        routeStation = index(random);
        const uint64_t before = s->world().roadAnswers;
        int32_t found = -2;
        OnScript(*s, [&] { found = FindNearestStation(); });
        asked += s->world().roadAnswers - before;
        int32_t expected = -1;
        OnScript(*s, [&] {
          int32_t best = 5000;
          for (int32_t i = 0; i < StationCount; ++i) {
            const GasStation& station = StationTable[i];
            if (!station.exists || !station.enabled) continue;
            ++searched;
            const float d = TravelDistanceBetweenPoints(px, py, 0.0f, static_cast<float>(station.x),
                                                        static_cast<float>(station.y), 0.0f);
            if (d < 5000.0f && static_cast<int32_t>(d) < best) {
              best = static_cast<int32_t>(d);
              expected = i;
            }
          }
        });
        EXPECT_EQ(found, expected);
      }
    }
  }
  EXPECT_LT(asked * 4, searched) << "the search asks a fraction of the stations";
}

// Equal road distances from stations asked in either order: the lower index wins.
TEST(StationSearch, ARoadTieGoesToTheLowerIndexInAnyOrder) {
  struct TieCase {
    const char* name;
    std::string entries;
    int32_t expected;
  };
  const TieCase cases[] = {
      {"nearer in a straight line, higher index", "coords00=(1400|0|0)\r\ncoords01=(1000|0|0)\r\n", 0},
      {"one place at both indices", "coords00=(1000|0|0)\r\ncoords01=(1000|0|0)\r\n", 0},
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Start(Stations(c.entries));
    s->world().roadFactor = 1.0f;
    // 1400 m + 100 m against 1000 m + 500 m, and 1000 m twice: ties at 1500 m and 1000 m.
    s->world().roadDetour = [](const sim::Vec3& to) {
      if (to.x == 1400.0f) return 100.0;
      return to.x == 1000.0f && StationTable[0].x == 1400 ? 500.0 : 0.0;
    };
    int32_t found = -2;
    OnScript(*s, [&] { found = FindNearestStation(); });
    EXPECT_EQ(found, c.expected);
  }
}

// ---- on, off and the marker modes ----

TEST(StationMarkers, SetActiveInEachMode) {
  const std::string entries = "coords00=(0|0|0)\r\ncoords04=(100|0|0)\r\ncoords09=(200|0|0)\r\n";
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    auto s = Start("[GENERAL]\r\nshowBlips=" + std::to_string(mode) + "\r\n" + Stations(entries));
    OnScript(*s, [] {
      SetActive(true);
      SetActive(true);
    });
    EXPECT_EQ(s->world().blips.size(), mode == 1 ? 3u : 0u);  // ON: one marker each, however often
    EXPECT_TRUE(StationTable[4].enabled);
    OnScript(*s, [] { SetActive(false); });
    EXPECT_TRUE(s->world().blips.empty());
    EXPECT_FALSE(StationTable[4].enabled);
    EXPECT_TRUE(StationTable[4].exists);
    EXPECT_EQ(routeStation, -1);
  }
}

TEST(StationMarkers, SwitchingOnReloadsTheSettingsFile) {
  auto s = Start("[GENERAL]\r\nisActive=0\r\nfuelTime=3\r\n");
  OnScript(*s, [] {
    Config.fuelTime = 10;  // changed in the menu, not saved
    SetActive(true);
  });
  EXPECT_EQ(Config.fuelTime, 3);
  EXPECT_EQ(Config.isActive, 1);
}

// A highlight released after its station (or its marker) is gone never touches the
// old handle, which the game may have given to another marker since.
TEST(StationMarkers, AReleasedHighlightLeavesAStaleHandleAlone) {
  auto s = Start(Stations("coords00=(0|0|0)\r\n"));
  OnScript(*s, [] {
    routeStation = 0;
    SetStationRoute(StationTable[0], true, true);
  });
  const int32_t handle = StationTable[0].blip;
  ASSERT_TRUE(s->world().blips.at(handle).flashes);
  ASSERT_TRUE(s->world().blips.at(handle).route);
  OnScript(*s, [] { RemoveNearestStation(); });
  ASSERT_TRUE(s->world().blips.empty());
  const size_t flashes = s->Calls("SetBlipFlashes").size();
  OnScript(*s, [] {
    SetStationRoute(StationTable[0], false, false);
    ShowStationBlip(StationTable[0], true);
  });
  EXPECT_EQ(s->Calls("SetBlipFlashes").size(), flashes);
  EXPECT_TRUE(s->world().blips.empty());

  // "Create Here" taking the freed index ends the stale highlight.
  MovePlayer(*s, 500, 0, 0);
  OnScript(*s, [] { CreateStationHere(); });
  EXPECT_TRUE(StationTable[0].exists);
  EXPECT_EQ(routeStation, -1);
  EXPECT_FALSE(s->world().blips.begin()->second.flashes);
}

}  // namespace

namespace {

// A file that refused the session's last save is behind memory: switching Mod off and
// on keeps the station created and the fuel time changed in the menu, and the file is
// left as it was.
TEST(StationMarkers, SwitchingOnAfterAFailedSaveKeepsTheSession) {
  const sim::Scenario scenario = sim::LoadScenarioFile(TANKORA_SCENARIO_DIR "/settings_read_only_session_kept.json");
  sim::Sim s(scenario);
  ASSERT_TRUE(s.Run()) << *s.Error();
  const auto& snapshots = s.Snapshots();
  ASSERT_EQ(snapshots.size(), 4u);
  EXPECT_EQ(snapshots[1]["blips"].size(), 0u) << "switched off";
  for (size_t i : {2u, 3u}) {
    ASSERT_EQ(snapshots[i]["blips"].size(), 1u) << snapshots[i]["snapshot"];
    EXPECT_EQ(snapshots[i]["blips"][0]["pos"], json({120.0, 40.0, 0.0}));
  }
  const std::string timeline = s.Timeline();
  const size_t on = timeline.find("menu \"Mod\": [OFF] -> [ON]");
  ASSERT_NE(on, std::string::npos) << timeline;
  EXPECT_NE(timeline.find("menu row \"Fuel Time\" 5.6min", on), std::string::npos) << timeline;
  EXPECT_EQ(s.SettingsBytes(), "[GENERAL]\r\nfuelTime=8\r\n");
}

// Once the file takes the saves again (the settings, and each station entry that
// failed), switching on reads it as before.
TEST(StationMarkers, SwitchingOnReadsTheFileAgainOnceItTakesTheSaves) {
  auto s = Start(Stations(""), {50, 0, 0});
  const std::string file = test_files::ReadBytes(s->SettingsPath());
  fs::remove(s->SettingsPath());
  fs::create_directories(s->SettingsPath() / "in the way");
  OnScript(*s, [] {
    CreateStationHere();
    Config.fuelTime = 10;
    SaveSettings();
    SetActive(false);
    SetActive(true);
  });
  EXPECT_TRUE(StationTable[0].exists);
  EXPECT_EQ(Config.fuelTime, 10);

  fs::remove_all(s->SettingsPath());
  test_files::WriteBytes(s->SettingsPath(), file);
  OnScript(*s, [] {
    SaveSettings();  // the settings are saved; station 0's entry still is not
    SetActive(true);
  });
  EXPECT_TRUE(StationTable[0].exists);
  OnScript(*s, [] {
    RemoveNearestStation();  // written: the file and memory agree again
    Config.fuelTime = 11;
    SetActive(true);
  });
  EXPECT_EQ(Config.fuelTime, 10) << "read from the file";
}

}  // namespace
