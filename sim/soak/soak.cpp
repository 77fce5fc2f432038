// The soak: random play from a seed (driving, engines, vehicles spawned and removed
// under the player, stations, the game's own refuels, the jerry can, the menu with its
// settings and station pages, animations that never load, an unreadable cash stat, a
// settings file that refuses writes, the clock near its wrap), with the invariants checked after every frame. Actions are
// rows of a weighted table, invariants the checks of SoakInvariants::Check; a new feature adds a row or a check.
#include "soak/soak.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/settings.h"
#include "config/settings_file.h"
#include "core/loop.h"
#include "fuel/fuel_state.h"
#include "fuel/tank.h"
#include "game/vehicle_memory.h"
#include "model/text_format.h"
#include "platform/platform.h"
#include "refuel/station_refuel.h"
#include "run/sim.h"
#include "stations/station_table.h"

namespace sim {

namespace {

using json = nlohmann::json;

constexpr uint32_t FuelTickLimitMs = 100;  // the fuel tick runs at least this often while active
constexpr int32_t StationSprite = 361;
constexpr double WorldHalfSize = 2000.0;  // metres; stations and vehicles lie within
constexpr size_t MostVehicles = 16;
constexpr uint32_t NearWrapMs = 10 * 60 * 1000;  // a start this close before the clock wraps

// The menu's inputs: a key of the number pad or the frontend control.
struct MenuInputKeys {
  const char* key;
  int32_t control;
};
constexpr MenuInputKeys MenuUp = {"NUMPAD8", 172};
constexpr MenuInputKeys MenuDown = {"NUMPAD2", 173};
constexpr MenuInputKeys MenuLeft = {"NUMPAD4", 174};
constexpr MenuInputKeys MenuRight = {"NUMPAD6", 175};
constexpr MenuInputKeys MenuSelect = {"NUMPAD5", 201};
constexpr MenuInputKeys MenuBack = {"NUMPAD0", 202};
constexpr size_t MenuMostRows = 8;
// The main page's rows that open the sub-pages with settings.
constexpr const char* SettingsPages[] = {"Realism", "Low Fuel Behavior", "Fuel Indicator"};

bool IsSelectedRowColour(const int32_t (&c)[4]) { return c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 255; }

int32_t StationsInMemory() {
  int32_t count = 0;
  for (const GasStation& s : StationTable) count += s.exists ? 1 : 0;
  return count;
}

bool IsFraction(float f) { return f >= 0.0f && f <= 1.0f; }  // false for NaN

std::string Number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

// ---- invariants ----

// What the invariants remember between frames: the settings file's text, and which
// settings and stations may differ from it after a period of refused writes.
struct SoakInvariants::Memory {
  std::string fileStamp;
  bool wasMenuOpen = false;
  std::set<std::string> staleKeys;  // "GENERAL/menuKey", "coords07": not saved since writes came back
  // Payment: dollars owed for the fuel that went into the player's vehicle (price times
  // litres, while fuel is paid for), and dollars taken from the three characters' cash.
  double owed = 0.0;
  // A tick that burns and refuels writes the tank once, so the fuel burned in it is not
  // seen: dollars of the most such ticks can have burned, by which the charge may
  // exceed what is owed.
  double unseenBurn = 0.0;
  int64_t charged = 0;
  std::optional<int64_t> lastCash;
  std::map<std::string, float> gameLevels;  // vehicle -> litres the game set, until the tank next takes it in
  // The player's vehicle standing at a station with refuelling on: since when, and its
  // tank then. Empty while any of that does not hold.
  struct Standing {
    std::string vehicle;
    uint32_t since = 0;
    float fraction = 0.0f;
  };
  std::optional<Standing> standing;
  std::optional<uint32_t> pourHeldAt;  // the last frame a jerry-can pour held the script
  std::map<std::string, float> ownLevels;   // vehicle -> the level the game itself last gave it
};

SoakInvariants::SoakInvariants(uint32_t frameMs) : frameMs_(frameMs), memory_(std::make_unique<Memory>()) {}
SoakInvariants::~SoakInvariants() = default;

namespace {

constexpr uint32_t RefuelWindowMs = 3000;
constexpr float RefuelRadius = 11.0f;  // metres: inside the plug-in's 13 with the truncation to whole metres
constexpr float FullAbove = 0.99f;
constexpr float StationLitresPerSecond = 6.0f;
constexpr double EmptyFraction = 0.01;
constexpr float StepRadius = 14.5f;  // metres: outside the plug-in's 13 with the truncation to whole metres

// The vehicle within radius metres of an enabled station.
bool IsWithinOfStation(const Vehicle& v, float radius) {
  for (const GasStation& s : StationTable) {
    if (!s.exists || !s.enabled) continue;
    const float dx = v.pos.x - static_cast<float>(s.x);
    const float dy = v.pos.y - static_cast<float>(s.y);
    const float dz = v.pos.z - static_cast<float>(s.z);
    if (dx * dx + dy * dy + dz * dz < radius * radius) return true;
  }
  return false;
}

// A refuelling step can run: the vehicle near an enabled station.
bool IsNearStation(const Vehicle& v) { return IsWithinOfStation(v, StepRadius); }

float FloatDecorator(const Vehicle& v, const char* name) { return FloatDecoratorOf(v, name).value_or(-1.0f); }

// The player's vehicle stands with a tank that is not full at an enabled station, the
// refuelling mode's input given, and a station's litres outrun the fastest burn (a
// consumption of 1.0, the most engine values of 0 to 1 give).
bool IsStandingAtStationToRefuel(const World& w) {
  const Vehicle* v = w.PlayerVehicle();
  if (Config.isActive == 0 || !v || w.Speed(*v) > 0.05f) return false;
  if (IntDecoratorOf(*v, StateDecorator).value_or(0) == 0) return false;
  const float capacity = FloatDecorator(*v, CapacityDecorator);
  const float fraction = FloatDecorator(*v, FractionDecorator);
  if (!(capacity > 0.0f) || !(fraction >= 0.0f && fraction <= FullAbove)) return false;
  const float burn = capacity / (E12Scale(Config.fuelTime) * 60.0f);
  if (!(burn < StationLitresPerSecond * 0.5f)) return false;
  const bool isTriggered = Config.refuelOnInput == 0 || (Config.refuelOnInput == 1 && Fuel.refuelLatch) ||
                           (Config.refuelOnInput == 2 && w.ControlPressed(76));
  return isTriggered && IsWithinOfStation(*v, RefuelRadius);
}

// Each setting and station that differs between memory and the file, by name.
std::vector<std::pair<std::string, std::string>> FileDifferences(const std::string& path, bool withSettings) {
  std::vector<std::pair<std::string, std::string>> differences;
  if (withSettings) {
    // The plug-in's own load into a scratch record, then the record put back.
    const Settings inMemory = Config;
    LoadSettings();
    const Settings inFile = Config;
    Config = inMemory;
    for (const IntSettingRow& row : IntSettingRows) {
      if (inMemory.*row.field != inFile.*row.field) {
        differences.push_back({std::string(row.section) + "/" + row.key, "memory " + std::to_string(inMemory.*row.field) +
                                                                             ", file " + std::to_string(inFile.*row.field)});
      }
    }
    for (const TextSettingRow& row : TextSettingRows) {
      if (inMemory.*row.field != inFile.*row.field) {
        differences.push_back({std::string(SectionNotifications) + "/" + row.key,
                               "memory \"" + inMemory.*row.field + "\", file \"" + inFile.*row.field + "\""});
      }
    }
  }
  for (int32_t i = 0; i < StationCount; ++i) {
    GasStation inFile;
    ParseStationEntry(inFile, ProfileReadString(path.c_str(), SectionStations, StationKey(i).c_str(), ""));
    const GasStation& inMemory = StationTable[static_cast<size_t>(i)];
    const bool isSame = inFile.exists == inMemory.exists &&
                        (!inFile.exists || (inFile.x == inMemory.x && inFile.y == inMemory.y && inFile.z == inMemory.z));
    if (!isSame) {
      differences.push_back({StationKey(i), std::string("memory ") + (inMemory.exists ? StationEntryText(inMemory) : "free") +
                                                ", file " + (inFile.exists ? StationEntryText(inFile) : "free")});
    }
  }
  return differences;
}

}  // namespace

void SoakInvariants::Watch(Sim& sim) {
  Memory& m = *memory_;
  World& w = sim.world();
  w.onFloatDecorator = [&m, &w](const Vehicle& v, const std::string& name, float value) {
    if (name != FractionDecorator) return;
    const auto old = FloatDecoratorOf(v, FractionDecorator);
    const auto capacity = FloatDecoratorOf(v, CapacityDecorator);
    const auto gameLevel = m.gameLevels.find(v.name);
    if (!old || !capacity) return;
    float before = *old;
    const float litres = *capacity;
    if (gameLevel != m.gameLevels.end()) {
      // The tank took in the game's level as the plug-in reads it: a fall always, a rise
      // while repairAndRefuel is 1, neither for a tank of a default capacity.
      const float game = gameLevel->second / litres;
      const bool isDefault = litres == DefaultCapacity || litres == SpecialCapacity;
      if (!isDefault && (game < before || Config.repairAndRefuel == 1)) before = game;
      m.gameLevels.erase(gameLevel);
    }
    if (v.name != w.player.vehicle || Config.payForFuel != 1) return;
    const double price = E12Scale(Config.gasPrice);
    if (value > before) m.owed += price * (value - before) * litres;
    // The fastest burn is a consumption of 1.0 (engine values of 0 to 1); a burn that
    // takes the tank under 0.01 empties it.
    if (IsNearStation(v)) {
      const double burn = Loop.elapsedMs / (static_cast<double>(E12Scale(Config.fuelTime)) * 60000.0);
      const double lost = before - burn < EmptyFraction ? std::max<double>(before, burn) : burn;
      m.unseenBurn += price * litres * lost;
    }
  };
}

void SoakInvariants::GameRefuelled(const std::string& vehicle, float litres) {
  memory_->gameLevels[vehicle] = litres;
  // The game's level may take fuel out of the tank: a new measure starts.
  memory_->standing.reset();
  memory_->ownLevels[vehicle] = litres;
}

void SoakInvariants::SettingsWritable(const Sim& sim, bool writable) {
  if (!writable) return;
  // Until their next save, what changed while writes were refused may differ.
  memory_->staleKeys.clear();
  for (const auto& [name, what] : FileDifferences(sim.SettingsPath().string(), true)) memory_->staleKeys.insert(name);
  memory_->fileStamp = SettingsFileStamp(sim.SettingsPath().string());
}

std::optional<std::string> SoakInvariants::Check(const Sim& sim) {
  const World& w = sim.world();
  const auto fail = [](const char* invariant, const std::string& seen) -> std::optional<std::string> {
    return std::string(invariant) + ": " + seen;
  };

  ++checks_;
  if (sim.Error()) return fail("no game-operation error", *sim.Error());

  // Markers: at most one per station, none for a free record, none left over.
  ++checks_;
  std::set<int32_t> stationBlips;
  for (int32_t i = 0; i < StationCount; ++i) {
    const GasStation& s = StationTable[static_cast<size_t>(i)];
    if (!s.hasBlip) continue;
    const std::string which = "station " + std::to_string(i);
    if (!s.exists) return fail("no marker for a free record", which + " holds marker " + std::to_string(s.blip));
    if (!w.blips.count(s.blip)) return fail("one marker per station", which + " holds marker " + std::to_string(s.blip) + ", which the game does not have");
    if (!stationBlips.insert(s.blip).second) return fail("one marker per station", which + " shares marker " + std::to_string(s.blip));
  }
  for (const auto& [handle, blip] : w.blips) {
    if (blip.sprite == StationSprite && !stationBlips.count(handle))
      return fail("one marker per station", "station marker " + std::to_string(handle) + " belongs to no station");
  }

  // The feed: every notification is the last one posted into one of the plug-in's slots.
  ++checks_;
  const std::set<int32_t> slots = {Fuel.refuelNoteHandle, Fuel.fuelNoteHandle, stationNoteHandle,
                                   settingsNoteHandle, Fuel.gameNoteHandle, Fuel.decoratorNoteHandle};
  for (const Notification& n : w.notifications) {
    if (!slots.count(n.handle))
      return fail("one notification per slot", "\"" + n.text + "\" (" + std::to_string(n.handle) + ") stays beside a newer one of its slot");
  }

  // Tanks: every fraction within [0, 1], never NaN.
  ++checks_;
  if (Fuel.fuelFraction != -1.0f && !IsFraction(Fuel.fuelFraction))
    return fail("fractions in [0, 1]", "fuelFraction " + Number(Fuel.fuelFraction));
  for (const Vehicle& v : w.vehicles) {
    for (const char* name : {FractionDecorator, SharedFractionDecorator}) {
      const auto f = FloatDecoratorOf(v, name);
      if (f && !IsFraction(*f)) return fail("fractions in [0, 1]", v.name + " " + name + " " + Number(*f));
    }
  }

  // Vehicle memory: in safe mode the plug-in writes none of it, so every level is the
  // one the game gave; otherwise the game's level follows the tank (capacity x
  // fraction), except while a level the game set waits to be taken in.
  ++checks_;
  const bool isSafeMode = VehicleMemory.safeMode != SafeModeReason::None;
  for (const Vehicle& v : w.vehicles) {
    const float level = w.pool.FuelLevel(v.handle);
    const float own = memory_->ownLevels.emplace(v.name, level).first->second;
    if (isSafeMode) {
      if (level != own)
        return fail("nothing written to vehicle memory in safe mode",
                    v.name + " holds " + Number(level) + " L, the game gave it " + Number(own) + " L");
      continue;
    }
    if (memory_->gameLevels.count(v.name)) continue;
    const auto capacity = FloatDecoratorOf(v, CapacityDecorator);
    const auto fraction = FloatDecoratorOf(v, FractionDecorator);
    if (!capacity || !fraction) continue;
    const float tank = *capacity * *fraction;
    if (std::fabs(level - tank) > 1e-4f * std::fmax(1.0f, std::fabs(tank)))
      return fail("the game's fuel level follows the tank",
                  v.name + " holds " + Number(level) + " L, its tank " + Number(tank) + " L");
  }

  // The fuel tick keeps its pace while the plug-in is active (after the first one),
  // except while a jerry-can pour holds the script, and takes it up again when the pour
  // lets go. The pour may go on after the can is put away (the interval under way, then
  // the outro), and the can in hand pours nothing by itself.
  ++checks_;
  const uint32_t frameAt = sim.Now() - frameMs_;
  if (sim.ScriptHeldByPour()) memory_->pourHeldAt = frameAt;
  const uint32_t sinceTick = frameAt - Loop.lastFuelTick;
  const bool isPourLater = memory_->pourHeldAt && frameAt - *memory_->pourHeldAt < sinceTick;
  const uint32_t sincePour = isPourLater ? frameAt - *memory_->pourHeldAt : sinceTick;
  if (Config.isActive != 0 && Loop.fuelTickCount > 0 && sincePour > FuelTickLimitMs) {
    return fail("a fuel tick at least every 100 ms",
                "the last one " + std::to_string(sinceTick) + " ms ago" +
                    (isPourLater ? ", " + std::to_string(sincePour) + " ms after a pour let go of the script" : ""));
  }

  // Money charged is the price times the litres that went in, within a dollar and at most
  // the fuel that burned unseen above it; what the plug-in still owes (an unreadable cash
  // stat) counts as not charged yet.
  ++checks_;
  const int64_t cash = static_cast<int64_t>(w.Cash(0)) + w.Cash(1) + w.Cash(2);
  if (memory_->lastCash) memory_->charged += *memory_->lastCash - cash;
  memory_->lastCash = cash;
  const double owedNow = static_cast<double>(Refuel.unpaidCost[0]) + Refuel.unpaidCost[1] + Refuel.unpaidCost[2];
  const double unpaid = memory_->owed - static_cast<double>(memory_->charged) - owedNow;
  if (unpaid > 1.0 || unpaid < -1.0 - memory_->unseenBurn) {
    return fail("money charged is the price of the fuel added",
                Number(memory_->owed) + " dollars of fuel, " + std::to_string(memory_->charged) + " charged, " +
                    Number(owedNow) + " still owed, at most " + Number(memory_->unseenBurn) + " more for fuel burned unseen");
  }

  // A vehicle standing at a station with refuelling on gains fuel within a few seconds,
  // unless it is full.
  ++checks_;
  // Until the tank takes in a level the game set, its decorator is not what the plug-in reads.
  if (!IsStandingAtStationToRefuel(w) || memory_->gameLevels.count(w.PlayerVehicle()->name) != 0) {
    memory_->standing.reset();
  } else {
    const Vehicle& v = *w.PlayerVehicle();
    const float fraction = FloatDecorator(v, FractionDecorator);
    auto& standing = memory_->standing;
    if (!standing || standing->vehicle != v.name) standing = Memory::Standing{v.name, sim.Now(), fraction};
    if (sim.Now() - standing->since >= RefuelWindowMs) {
      if (!(fraction > standing->fraction)) {
        return fail("a vehicle standing at a station refuels",
                    v.name + " at " + Number(fraction) + " after " + Number(standing->fraction) + " " +
                        std::to_string(sim.Now() - standing->since) + " ms before");
      }
      standing = Memory::Standing{v.name, sim.Now(), fraction};
    }
  }

  // The settings file loads back to what is in memory: the stations whenever the
  // plug-in has written the file, the settings too once the menu is closed (its pages
  // save when left).
  ++checks_;
  const bool isMenuOpen = Loop.menuOpen;
  const bool hasMenuClosed = memory_->wasMenuOpen && !isMenuOpen;
  memory_->wasMenuOpen = isMenuOpen;
  std::string stamp = SettingsFileStamp(sim.SettingsPath().string());
  if (stamp != memory_->fileStamp || hasMenuClosed) {
    memory_->fileStamp = std::move(stamp);
    for (const auto& [name, what] : FileDifferences(sim.SettingsPath().string(), !isMenuOpen)) {
      if (!memory_->staleKeys.count(name)) return fail("the settings file loads back to memory", name + ": " + what);
    }
    // What matches again is saved again.
    std::set<std::string> stillStale;
    for (const auto& [name, what] : FileDifferences(sim.SettingsPath().string(), true)) {
      if (memory_->staleKeys.count(name)) stillStale.insert(name);
    }
    memory_->staleKeys = std::move(stillStale);
  }
  return std::nullopt;
}

// ---- random play ----

namespace {

class Soak {
 public:
  explicit Soak(const SoakOptions& options) : options_(options), rng_(options.seed) {}

  SoakResult Run();

 private:
  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
  int64_t Between(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(rng_); }
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }
  json Position() { return json::array({Round(Uniform(-WorldHalfSize, WorldHalfSize)), Round(Uniform(-WorldHalfSize, WorldHalfSize)), Round(Uniform(0, 50))}); }
  static double Round(double v) { return std::round(v * 10.0) / 10.0; }

  json ScenarioDocument();
  void GameBuild(json& doc) const;
  void Roads(json& doc) const;
  json VehicleDocument();
  bool Apply(const json& step);
  bool RunFrames(uint64_t frames);
  bool Wait(double seconds) { return RunFrames(static_cast<uint64_t>(seconds * 1000.0 / frameMs_) + 1); }
  const Vehicle* RandomVehicle();
  bool IsSeated() { return sim_->world().PlayerVehicle() != nullptr; }
  bool Leave() { return !IsSeated() || Apply({{"leave", true}}); }

  // Actions: each a short piece of play of its own.
  bool Drive();
  bool StopAtStation();
  bool SwitchEngine();
  bool LeaveVehicle();
  bool SpawnVehicle();
  bool RemoveVehicle();
  bool GameRefuel();
  bool JerryCan();
  bool Hardship();
  bool LockSettings();
  bool ChangeScreen();
  bool MenuSettings();
  bool MenuStations();

  // The menu, driven as a player does: short presses a page reads once each.
  bool Press(const MenuInputKeys& input, double seconds = 0.05);
  bool OpenMenu();
  bool CloseMenu();
  bool SelectRow(const std::string& label);
  std::string SelectedRow() const;

  SoakOptions options_;
  std::mt19937_64 rng_;
  std::unique_ptr<Sim> sim_;
  std::unique_ptr<SoakInvariants> invariants_;
  uint32_t frameMs_ = 16;
  uint64_t totalFrames_ = 0;
  SoakResult result_;
  int nextVehicle_ = 0;
  bool isLockable_ = true;
};

json Soak::VehicleDocument() {
  // Mostly cars; now and then a bicycle (13), a boat (14), a helicopter (15) or a special tank.
  // Top gears of 5 or 6: a road vehicle has one at least.
  static constexpr int32_t classes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 20};
  return {{"name", "v" + std::to_string(nextVehicle_++)},
          {"class", classes[Between(0, std::size(classes) - 1)]},
          {"pos", Position()},
          {"heading", Round(Uniform(0, 360))},
          {"fuelLevel", Chance(0.1) ? 0.0 : Round(Uniform(0, 100))},
          {"tankFlag", Chance(0.2) ? 6 : 5},
          {"engineA", Round(Uniform(0, 1))},
          {"engineB", Round(Uniform(0, 1))}};
}

json Soak::ScenarioDocument() {
  static constexpr uint32_t frameLengths[] = {16, 20, 33};
  frameMs_ = frameLengths[Between(0, 2)];
  const uint32_t startTick = Chance(0.5) ? static_cast<uint32_t>(0u - Between(1, NearWrapMs))
                                         : static_cast<uint32_t>(Between(0, UINT32_MAX));
  // Short fuel times, so tanks run dry and fill many times in a session.
  std::string ini = "[GENERAL]\r\n";
  const auto setting = [&](const char* key, int64_t low, int64_t high) {
    ini += std::string(key) + "=" + std::to_string(Between(low, high)) + ";\r\n";
  };
  setting("fuelTime", -3, 6);
  setting("showRoute", 0, 1);
  setting("showBlips", 0, 2);
  setting("realisticRefuel", 0, 1);
  setting("refuelOnInput", 0, 2);
  setting("payForFuel", 0, 1);
  setting("gasPrice", -6, 18);
  setting("lowFuelAudio", 0, 1);
  setting("lowFuelAudioInterval", 0, 12);
  setting("lowFuelNote", 0, 1);
  setting("repairAndRefuel", 0, 1);
  ini += "[BAR]\r\n";
  setting("isDataShared", 0, 1);
  ini += "[STATIONS]\r\n";
  const int64_t stations = Between(1, 12);
  for (int64_t i = 0; i < stations; ++i) {
    GasStation s;
    s.x = static_cast<int32_t>(Between(-WorldHalfSize, WorldHalfSize));
    s.y = static_cast<int32_t>(Between(-WorldHalfSize, WorldHalfSize));
    s.z = static_cast<int32_t>(Between(0, 50));
    ini += StationKey(static_cast<int32_t>(i)) + "=" + StationEntryText(s) + "\r\n";
  }
  json vehicles = json::array();
  for (int64_t i = Between(2, 6); i > 0; --i) vehicles.push_back(VehicleDocument());
  json doc = {{"description", "soak, seed " + std::to_string(options_.seed)},
          {"frameMs", frameMs_},
          {"startTick", startTick},
          {"ini", ini},
          {"player", {{"pos", Position()}, {"cash", {Between(0, 100000), Between(0, 200), Between(0, 100000)}}}},
          {"vehicles", vehicles}};
  GameBuild(doc);
  Roads(doc);
  return doc;
}

// The game build and its code, drawn from a stream of their own so that the rest of a
// seed's play stays as it was: mostly a modelled build as it is, now and then one whose
// code lacks a field's instructions (the table stands in, or safe mode), whose code
// and table disagree, without the entity pool, or under a host without its entity
// lookup (the pool walked, or safe mode in the newer edition), or both.
void Soak::GameBuild(json& doc) const {
  std::mt19937_64 rng(options_.seed ^ 0x9E3779B97F4A7C15ull);
  const std::vector<ModelBuild>& builds = ModelBuilds();
  const auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  doc["gameVersion"] = builds[pick(builds.size())].gameVersion;
  const size_t variant = pick(10);
  if (variant == 0) doc["gameCode"] = {{FieldSequenceName(static_cast<FieldSequence>(pick(FieldSequenceCount))), false}};
  if (variant == 1) doc["gameCode"] = {{"gears", 0x900}};
  if (variant == 2) doc["entityPool"] = false;
  if (variant == 3 || variant == 4) doc["hostEntityLookup"] = false;
  if (variant == 4) doc["entityPool"] = false;
}

// The roads, from a stream of their own: a grid with the player and stations off the
// road (roads up to half the spacing shorter than the straight lines at each end), or
// every point on a road; the road nodes loaded as far around the player as the model's
// default, which the world's corners lie beyond.
void Soak::Roads(json& doc) const {
  std::mt19937_64 rng(options_.seed ^ 0xC2B2AE3D27D4EB4Full);
  static constexpr float grids[] = {0.0f, 250.0f, 1000.0f};
  doc["roadGrid"] = grids[std::uniform_int_distribution<size_t>(0, 2)(rng)];
  doc["roadFactor"] = std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? 1.0f : 1.25f;
}

bool Soak::Apply(const json& step) {
  ++result_.events;
  if (!sim_->Apply(step) || sim_->Error()) {
    result_.failure = "no game-operation error: " + (sim_->Error() ? *sim_->Error() : std::string("step refused"));
    return false;
  }
  return true;
}

bool Soak::RunFrames(uint64_t frames) {
  for (uint64_t i = 0; i < frames && result_.frames < totalFrames_; ++i) {
    sim_->RunFrames(1);
    ++result_.frames;
    if (auto broken = invariants_->Check(*sim_)) {
      result_.failure = *broken;
      return false;
    }
    const uint64_t hour = 3'600'000 / frameMs_;
    if (options_.progress && result_.frames % hour == 0) {
      *options_.progress << "  " << result_.frames / hour << " h: " << Counted(result_.frames, "frame", "frames")
                         << ", " << Counted(result_.events, "event", "events") << ", "
                         << Counted(invariants_->Checks(), "check", "checks") << "\n"
                         << std::flush;
    }
  }
  return true;
}

const Vehicle* Soak::RandomVehicle() {
  const auto& vehicles = sim_->world().vehicles;
  if (vehicles.empty()) return nullptr;
  return &vehicles[static_cast<size_t>(Between(0, static_cast<int64_t>(vehicles.size()) - 1))];
}

bool Soak::Drive() {
  if (!IsSeated()) {
    const Vehicle* v = RandomVehicle();
    if (!v) return SpawnVehicle();
    if (!Apply({{"enter", v->name}})) return false;
  }
  const std::string name = sim_->world().PlayerVehicle()->name;
  if (!Apply({{"move", name}, {"heading", Round(Uniform(0, 360))}})) return false;
  if (!Apply({{"speed", name}, {"value", Round(Uniform(0, 45))}})) return false;
  return Wait(Uniform(5, 240));
}

// At one of the stations in memory: the file's, and those the menu created.
bool Soak::StopAtStation() {
  const int32_t stations = StationsInMemory();
  if (!IsSeated() || stations == 0) return Drive();
  int64_t which = Between(0, stations - 1);
  const GasStation* at = nullptr;
  for (const GasStation& s : StationTable) {
    if (s.exists && which-- == 0) at = &s;
  }
  const std::string name = sim_->world().PlayerVehicle()->name;
  const double dx = Uniform(-8, 8), dy = Uniform(-8, 8);
  if (!Apply({{"speed", name}, {"value", 0}})) return false;
  if (!Apply({{"move", name}, {"pos", {at->x + dx, at->y + dy, at->z}}})) return false;
  // The handbrake now and then, for the refuelling modes that wait for it.
  if (Chance(0.5) && !Wait(Uniform(0, 3))) return false;
  if (!Apply({{"control", 76}, {"down", true}})) return false;
  if (!Wait(Uniform(0.1, 20))) return false;
  if (!Apply({{"control", 76}, {"down", false}})) return false;
  return Wait(Uniform(1, 30));
}

bool Soak::SwitchEngine() {
  if (!IsSeated()) return Drive();
  const Vehicle* v = sim_->world().PlayerVehicle();
  return Apply({{"engine", v->name}, {"on", !v->engineOn}}) && Wait(Uniform(1, 60));
}

bool Soak::LeaveVehicle() { return Leave() && Wait(Uniform(1, 30)); }

bool Soak::SpawnVehicle() {
  if (sim_->world().vehicles.size() >= MostVehicles) return RemoveVehicle();
  return Apply({{"spawn", VehicleDocument()}}) && Wait(Uniform(0, 10));
}

// Any vehicle, also the one the player sits in or pours into.
bool Soak::RemoveVehicle() {
  const Vehicle* v = RandomVehicle();
  if (!v) return SpawnVehicle();
  return Apply({{"remove", v->name}}) && Wait(Uniform(0, 10));
}

bool Soak::GameRefuel() {
  const Vehicle* v = RandomVehicle();
  if (!v) return SpawnVehicle();
  // Up to the tank's capacity, as a repair fills it: a level above it is read, by
  // design, as a fraction above 1, which the fraction invariant would refuse.
  const double most = FloatDecoratorOf(*v, CapacityDecorator).value_or(100.0f);
  const double litres = std::floor(Uniform(0, most) * 10.0) / 10.0;
  invariants_->GameRefuelled(v->name, static_cast<float>(litres));
  return Apply({{"gameFuel", v->name}, {"value", litres}}) && Wait(Uniform(0, 5));
}

// On foot beside a vehicle, facing it, with the can; now and then the vehicle goes
// while the player pours.
bool Soak::JerryCan() {
  if (!Leave()) return false;
  const Vehicle* v = RandomVehicle();
  if (!v) return SpawnVehicle();
  const std::string name = v->name;
  const Vec3 at = v->pos;
  if (!Apply({{"move", "player"}, {"pos", {at.x + 1.5, at.y, at.z}}, {"heading", 90}})) return false;
  if (!Apply({{"weapon", "jerrycan"}, {"ammo", Between(0, 4500)}})) return false;
  if (!Wait(Uniform(0.5, 2))) return false;
  if (!Apply({{"control", 51}, {"down", true}})) return false;
  if (!Wait(Uniform(0.1, 15))) return false;
  if (Chance(0.2) && sim_->world().FindVehicle(name) && !Apply({{"remove", name}})) return false;
  if (!Wait(Uniform(0, 5))) return false;
  if (!Apply({{"control", 51}, {"down", false}})) return false;
  // The pour's last move takes about a second after the input is let go.
  if (!Wait(Uniform(1.2, 5))) return false;
  return Apply({{"weapon", "none"}}) && Wait(Uniform(0, 5));
}

// A game that answers oddly for a while: animations that never load, an unreadable
// cash stat, no player control (a cut scene), another playable character.
bool Soak::Hardship() {
  static constexpr const char* models[] = {"0x0D7114C9", "0x9B22DBAF", "0x9B810FA2", "0x12345678"};
  switch (Between(0, 3)) {
    case 0:
      return Apply({{"animLoads", false}}) && Wait(Uniform(1, 60)) && Apply({{"animLoads", true}});
    case 1:
      return Apply({{"statReadable", false}}) && Wait(Uniform(1, 60)) && Apply({{"statReadable", true}});
    case 2:
      return Apply({{"playerControl", false}}) && Wait(Uniform(1, 30)) && Apply({{"playerControl", true}});
    default:
      return Apply({{"model", models[Between(0, 3)]}}) && Wait(Uniform(1, 10));
  }
}

bool Soak::LockSettings() {
  if (!isLockable_) return Drive();
  const std::string path = sim_->SettingsPath().string();
  if (!LockSettingsFile(path, true)) {
    isLockable_ = false;
    if (options_.progress) *options_.progress << "  (this system cannot make the settings file refuse writes)\n";
    return Drive();
  }
  invariants_->SettingsWritable(*sim_, false);
  const bool isPlayed = Wait(Uniform(5, 120));
  LockSettingsFile(path, false);
  invariants_->SettingsWritable(*sim_, true);
  return isPlayed;
}

bool Soak::ChangeScreen() {
  static constexpr double aspects[] = {16.0 / 9.0, 4.0 / 3.0, 21.0 / 9.0, 16.0 / 10.0};
  return Apply({{"aspect", aspects[Between(0, 3)]}}) && Wait(Uniform(0, 10));
}

// A press shorter than the page's pause after a move, so that the page reads it once,
// then a rest longer than that pause.
bool Soak::Press(const MenuInputKeys& input, double seconds) {
  if (Chance(0.5)) {
    return Apply({{"key", input.key}, {"down", true}}) && Wait(seconds) &&
           Apply({{"key", input.key}, {"down", false}}) && Wait(Uniform(0.2, 0.4));
  }
  return Apply({{"control", input.control}, {"down", true}}) && Wait(seconds) &&
         Apply({{"control", input.control}, {"down", false}}) && Wait(Uniform(0.2, 0.4));
}

// The selected row of the page on screen: the row drawn in black.
std::string Soak::SelectedRow() const {
  const auto& texts = sim_->world().lastFrame.texts;
  for (const DrawnText& t : texts) {
    if (t.state.font != 1 && IsSelectedRowColour(t.state.colour)) return t.text;
  }
  return "";
}

// A tap of the menu key, whichever F key the menu has set.
bool Soak::OpenMenu() {
  const std::string key = "F" + std::to_string(Config.menuKey);
  if (!Apply({{"key", key}, {"down", true}}) || !Wait(0.05) || !Apply({{"key", key}, {"down", false}})) return false;
  if (!Wait(Uniform(0.2, 0.4))) return false;
  if (Loop.menuOpen) ++result_.menuOpenings;
  return true;
}

// Back until the menu is closed; each page saves the settings as it is left.
bool Soak::CloseMenu() {
  for (int i = 0; i < 4 && Loop.menuOpen; ++i) {
    if (!Press(MenuBack)) return false;
  }
  return Wait(Uniform(0.3, 2));
}

// Moves the selection, up or down, to the row with the label. False when the page has
// no such row.
bool Soak::SelectRow(const std::string& label) {
  const MenuInputKeys& way = Chance(0.5) ? MenuDown : MenuUp;
  for (size_t i = 0; i < MenuMostRows && SelectedRow() != label; ++i) {
    if (!Press(way)) return false;
  }
  return SelectedRow() == label;
}

// The menu opened and settings changed: on the main page or a sub-page, a few rows
// stepped left or right (a longer hold steps a value several times), then back out,
// which saves them.
bool Soak::MenuSettings() {
  if (!OpenMenu()) return false;
  if (!Loop.menuOpen) return Wait(1);
  // A plug-in switched off stays so only for a while.
  if (Config.isActive == 0 && SelectRow("Mod") && !Press(MenuRight)) return false;
  if (Chance(0.7) && SelectRow(SettingsPages[Between(0, std::size(SettingsPages) - 1)]) && !Press(MenuSelect))
    return false;
  for (int64_t changes = Between(1, 4); changes > 0 && Loop.menuOpen; --changes) {
    for (int64_t moves = Between(0, 5); moves > 0; --moves) {
      if (!Press(Chance(0.5) ? MenuDown : MenuUp)) return false;
    }
    if (!Press(Chance(0.5) ? MenuRight : MenuLeft, Chance(0.8) ? 0.05 : Uniform(0.2, 1.5))) return false;
  }
  return CloseMenu();
}

// Stations created and removed through the menu's Fuel stations page: here, at a
// random place, or near a station already there (within the 30 m a new one must keep).
bool Soak::MenuStations() {
  const int32_t before = StationsInMemory();
  const std::string who = IsSeated() ? sim_->world().PlayerVehicle()->name : "player";
  const double where = Uniform(0, 1);
  if (where < 0.4) {
    if (!Apply({{"move", who}, {"pos", Position()}})) return false;
  } else if (where < 0.8 && before > 0) {
    for (const GasStation& s : StationTable) {
      if (!s.exists || !Chance(2.0 / before)) continue;
      const double dx = Uniform(-40, 40), dy = Uniform(-40, 40);
      if (!Apply({{"move", who}, {"pos", {s.x + dx, s.y + dy, s.z}}})) return false;
      break;
    }
  }
  if (!OpenMenu()) return false;
  if (!Loop.menuOpen) return Wait(1);
  if (SelectRow("Fuel Stations")) {
    if (!Press(MenuSelect) || !Wait(0.2)) return false;
    const bool isCreate = Chance(0.5);
    if (SelectRow(isCreate ? "Create Here" : "Remove Nearest")) {
      for (int64_t presses = Chance(0.8) ? 1 : 2; presses > 0; --presses) {
        const int32_t was = StationsInMemory();
        if (!Press(MenuSelect)) return false;
        const int32_t now = StationsInMemory();
        if (now > was) result_.stationsCreated += static_cast<uint64_t>(now - was);
        if (now < was) result_.stationsRemoved += static_cast<uint64_t>(was - now);
      }
    }
  }
  return CloseMenu();
}

SoakResult Soak::Run() {
  const json doc = ScenarioDocument();
  SimOptions simOptions;
  simOptions.keepTrace = false;
  sim_ = std::make_unique<Sim>(ParseScenario(doc, "soak"), simOptions);
  invariants_ = std::make_unique<SoakInvariants>(frameMs_);
  invariants_->Watch(*sim_);
  totalFrames_ = static_cast<uint64_t>(options_.hours * 3'600'000.0 / frameMs_);

  struct Action {
    bool (Soak::*play)();
    int weight;
  };
  static constexpr Action actions[] = {
      {&Soak::Drive, 30},       {&Soak::StopAtStation, 12}, {&Soak::SwitchEngine, 6}, {&Soak::LeaveVehicle, 5},
      {&Soak::SpawnVehicle, 6}, {&Soak::RemoveVehicle, 5},  {&Soak::GameRefuel, 4},   {&Soak::JerryCan, 6},
      {&Soak::Hardship, 6},     {&Soak::LockSettings, 3},   {&Soak::ChangeScreen, 2},   {&Soak::MenuSettings, 4},
      {&Soak::MenuStations, 4},
  };
  std::vector<int> weights;
  for (const Action& a : actions) weights.push_back(a.weight);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());

  if (RunFrames(1)) {
    while (result_.frames < totalFrames_ && (this->*actions[pick(rng_)].play)()) {
    }
  }
  result_.roadAnswers = sim_->world().roadAnswers;
  result_.roadAnswersFailed = sim_->world().roadAnswersFailed;
  sim_->Unload();
  if (!result_.failure && sim_->Error()) result_.failure = "no game-operation error: " + *sim_->Error();
  if (result_.failure) {
    result_.failure = "seed " + std::to_string(options_.seed) + ", frame " + std::to_string(sim_->Frame()) + ": " +
                      *result_.failure;
  }
  result_.checks = invariants_->Checks();
  return result_;
}

}  // namespace

SoakResult RunSoak(const SoakOptions& options) { return Soak(options).Run(); }

std::string SoakSummary(uint64_t seed, const SoakResult& result) {
  return "seed " + std::to_string(seed) + ": " + Counted(result.frames, "frame", "frames") + ", " +
         Counted(result.events, "event", "events") + ", " +
         Counted(result.checks, "invariant checked", "invariants checked") + "; the menu opened " +
         Counted(result.menuOpenings, "time", "times") + ", " +
         Counted(result.stationsCreated, "station", "stations") + " created and " +
         std::to_string(result.stationsRemoved) + " removed through it; " +
         Counted(result.roadAnswers, "road distance", "road distances") + " asked, " +
         std::to_string(result.roadAnswersFailed) + " of them beyond the loaded road nodes";
}

}  // namespace sim
