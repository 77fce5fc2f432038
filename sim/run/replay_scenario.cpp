// The world a replay runs in: the recorded game's build, what its code held, a pool
// with room for the handles it gave, and the settings file as it was at load.
#include "run/replay_scenario.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "fuel/tank.h"
#include "model/game_controls.h"

namespace sim {

namespace {
// Handles with an index up to 65535 fit; anything above is refused rather than given a huge pool.
constexpr size_t MostSlots = 1u << 16;
constexpr uint32_t TopGearFromGears = 6;
}  // namespace

Scenario ReplayScenario(const SessionRecordFile& record, const std::string& source) {
  Scenario s;
  s.source = source;
  s.description = "the session recorded by Tankora " + record.pluginVersion;
  s.gameVersion = record.GameVersion(s.gameVersion);
  s.gameCode.entityPool = record.poolFound;
  s.gameCode.present[0] = record.fieldInCode[0];
  s.gameCode.displacement[0] = record.fieldCode[0];
  s.gameCode.present[1] = record.fieldInCode[1];
  // The record's displacement for this field lies six above the one the scenario takes.
  s.gameCode.displacement[1] = record.fieldCode[1] - TopGearFromGears;
  s.gameCode.present[2] = record.fieldInCode[2];
  s.gameCode.displacement[2] = record.fieldCode[2];
  // The scenario's default size is the lower bound; the record can only raise it.
  size_t slots = s.gameCode.poolSlots;
  for (const RecordEvent& e : record.events) {
    if (e.kind != RecordEvent::Kind::Read && e.kind != RecordEvent::Kind::Write && e.kind != RecordEvent::Kind::Check)
      continue;
    // A read or write that did not reach its vehicle needs no slot, but a check counts whether it
    // did or not.
    if (!e.reached && e.kind != RecordEvent::Kind::Check) continue;
    // The slot index sits above the low eight bits of a handle: 6658 is 26 * 256 + 2, so index 26,
    // and the pool needs at least 27 slots. A negative handle gives a negative index and is
    // refused below.
    const int32_t index = e.vehicle >> 8;
    if (index <= 0 || static_cast<size_t>(index) >= MostSlots)
      throw RecordError("vehicle handle " + std::to_string(e.vehicle) + " lies beyond the " +
                        std::to_string(MostSlots) + " slots the model's pool can hold");
    slots = std::max(slots, static_cast<size_t>(index) + 1);
  }
  s.gameCode.poolSlots = slots;
  if (!record.settingsAtLoad.empty()) s.ini = record.settingsAtLoad;
  // The saves the player's game could not make fail here too.
  s.iniReadOnly = s.ini && record.HasFailedSave();
  // The clock starts at the first recorded tick; without one the scenario's default stays.
  for (const RecordEvent& e : record.events)
    if (e.kind == RecordEvent::Kind::Tick) {
      s.startTick = e.value;
      break;
    }
  return s;
}

namespace {

float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Metres and the other numbers as the scenario takes them: a few decimals.
double Rounded(float value, double step) { return std::round(static_cast<double>(value) / step) * step; }

// The braces make a JSON array of three numbers, rounded to centimetres: 12.3456 is written as
// about 12.35.
nlohmann::ordered_json Position(const std::array<uint32_t, 3>& bits) {
  return {Rounded(AsFloat(bits[0]), 0.01), Rounded(AsFloat(bits[1]), 0.01), Rounded(AsFloat(bits[2]), 0.01)};
}

std::string VehicleName(int32_t handle) { return "v" + std::to_string(handle); }

// These limits thin out the steps: smaller moves and load changes, or load changes that follow too
// closely, are not written.
constexpr float MoveMetres = 5.0f;
constexpr float LoadChange = 0.05f;
constexpr uint32_t LoadEveryMs = 250;

// The session as the steps of a scenario: each change the record shows, at its time.
struct ScenarioWriter {
  explicit ScenarioWriter(const SessionRecordFile& r) : record(r) {}
  // Held by reference, so the record has to outlive the writer.
  const SessionRecordFile& record;
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  uint32_t now = 0;
  uint32_t stepAt = 0;  // the tick of the last step
  bool started = false;
  int32_t ped = 0;
  int32_t seat = 0;
  std::map<int32_t, nlohmann::ordered_json> vehicles;  // by handle, in the order first seen
  // The map above sorts by handle; this list keeps the order of first mention, in which the
  // vehicles are written out.
  std::vector<int32_t> order;
  std::map<int32_t, bool> engines;
  std::map<int32_t, float> speeds;
  std::map<int32_t, std::array<float, 3>> placed;
  // Field compares later reads with this to tell the game's own changes from the plug-in's.
  std::map<int32_t, float> written;   // the game's fuel level as the plug-in last wrote it
  std::map<int32_t, std::array<float, 2>> loads;
  std::map<int32_t, uint32_t> loadAt;
  std::map<int32_t, bool> controls;
  std::set<int32_t> settingUp;  // vehicles whose tank the plug-in is setting up
  std::set<int32_t> firstShareSeen;  // vehicles whose level the game changed once already
  bool hasPlayerPos = false;
  std::array<uint32_t, 3> playerPos = {};
  // Empty until the first answer, here and for jerryCan, so that a first answer can be told from a
  // change.
  std::optional<bool> control;
  std::optional<bool> jerryCan;

  // Time is written as waits between steps: with the last step at tick 1000 and now at 1250, a
  // wait of 250 goes in first. Steps of the same tick follow each other without a wait, and none
  // goes before the first step.
  void Step(nlohmann::ordered_json step) {
    if (now - stepAt > 0 && started) steps.push_back({{"wait", now - stepAt}});
    stepAt = now;
    started = true;
    steps.push_back(std::move(step));
  }

  // Adds the vehicle on first mention. The reference stays valid while others are added, because
  // map nodes do not move. Use Known to ask without adding.
  nlohmann::ordered_json& Vehicle(int32_t handle) {
    auto [it, added] = vehicles.emplace(handle, nlohmann::ordered_json{{"name", VehicleName(handle)}});
    if (added) order.push_back(handle);
    return it->second;
  }
  bool Known(int32_t handle) const { return vehicles.count(handle) != 0; }

  // The first position of the player or of a vehicle becomes its starting place; later ones become
  // move steps once far enough away. Entities that are neither the player nor a known vehicle are
  // skipped.
  void Position(int32_t entity, const std::array<uint32_t, 3>& bits) {
    const std::array<float, 3> p = {AsFloat(bits[0]), AsFloat(bits[1]), AsFloat(bits[2])};
    // The player seated is where the vehicle is.
    if (entity == ped && seat != 0) entity = seat;
    if (entity == ped && !hasPlayerPos) {
      hasPlayerPos = true;
      playerPos = bits;
      placed[entity] = p;
      return;
    }
    if (entity != ped && !Known(entity)) return;
    if (entity != ped && !Vehicle(entity).contains("pos")) {
      Vehicle(entity)["pos"] = sim::Position(bits);
      placed[entity] = p;
      return;
    }
    auto it = placed.find(entity);
    // Measured on the ground plane from the last place written, not the last one read, so slow
    // movement adds up: two readings 3 m apart in one direction give a step at the second, 6 m
    // away. A change of height alone gives none.
    if (it != placed.end() && std::hypot(p[0] - it->second[0], p[1] - it->second[1]) < MoveMetres) return;
    placed[entity] = p;
    Step({{"move", entity == ped ? std::string("player") : VehicleName(entity)}, {"pos", sim::Position(bits)}});
  }

  void Call(const RecordEvent& e) {
    const auto arg = [&](size_t i) { return static_cast<int32_t>(e.args[i]); };
    const auto result = static_cast<int32_t>(e.result[0]);
    switch (e.op) {
      case Op::PlayerPedId:
        ped = result;
        break;
      case Op::VehiclePedIsUsing:
        if (result != 0) Vehicle(result);
        // Changing straight from one vehicle to another writes both steps, leave before enter, at
        // the same tick.
        if (result != seat) {
          if (seat != 0) Step({{"leave", true}});
          if (result != 0) Step({{"enter", VehicleName(result)}});
          seat = result;
        }
        break;
      case Op::GetClosestVehicle:
        if (result != 0) Vehicle(result);
        break;
      case Op::GetVehicleClass:
        if (Known(arg(0)) && !Vehicle(arg(0)).contains("class")) Vehicle(arg(0))["class"] = result;
        break;
      case Op::GetEntityCoords:
        Position(arg(0), e.result);
        break;
      case Op::GetEntityForwardVector:
        if (Known(arg(0)) && !Vehicle(arg(0)).contains("heading")) {
          // Degrees counted anticlockwise from the +Y axis: a forward vector of (-1, 0) gives 90,
          // and (1, 0) gives -90, which the next line turns into 270.
          const double heading = std::atan2(-AsFloat(e.result[0]), AsFloat(e.result[1])) * 180.0 / 3.14159265358979;
          Vehicle(arg(0))["heading"] = Rounded(static_cast<float>(heading < 0 ? heading + 360.0 : heading), 0.1);
        }
        break;
      case Op::GetEntitySpeed:
        if (Known(arg(0))) {
          const float speed = AsFloat(e.result[0]);
          auto it = speeds.find(arg(0));
          // Compared with the last speed written. A step is due for the first reading, for a
          // change of at least 0.5, and for crossing 0.1 either way, so that stopping is not lost:
          // 0.3 to 0.05 changes by only 0.25 but is written.
          if (it == speeds.end() || std::fabs(it->second - speed) >= 0.5f || ((speed <= 0.1f) != (it->second <= 0.1f))) {
            speeds[arg(0)] = speed;
            Step({{"speed", VehicleName(arg(0))}, {"value", Rounded(speed, 0.01)}});
          }
        }
        break;
      case Op::IsVehicleEngineRunning:
        if (Known(arg(0))) {
          const bool running = result != 0;
          auto it = engines.find(arg(0));
          if (it == engines.end()) {
            // Before any step exists, the answer describes the vehicle's starting state; after
            // that a first answer needs a step only if the engine runs.
            if (!started) Vehicle(arg(0))["engine"] = running;
            else if (running) Step({{"engine", VehicleName(arg(0))}, {"on", true}});
          } else if (it->second != running) {
            Step({{"engine", VehicleName(arg(0))}, {"on", running}});
          }
          engines[arg(0)] = running;
        }
        break;
      case Op::DecorExistOn:
        // An answer other than 1 means the vehicle does not carry the state decorator yet, so the
        // next share read from it is its starting one.
        if (record.Text(e.args[1]) == StateDecorator && result != 1) settingUp.insert(arg(0));
        break;
      case Op::DecorGetFloat:
        // The share the tank starts at: the first one read after Tankora set it up.
        if (settingUp.count(arg(0)) && record.Text(e.args[1]) == FractionDecorator && Known(arg(0))) {
          Vehicle(arg(0))["tankFraction"] = Rounded(AsFloat(e.result[0]), 0.0001);
          // Later reads of the share must not replace the starting one.
          settingUp.erase(arg(0));
        }
        break;
      case Op::IsControlPressed: {
        const bool down = result != 0;
        // A control first seen released gives no step; one first seen pressed does.
        auto it = controls.find(arg(1));
        if ((it == controls.end() && down) || (it != controls.end() && it->second != down))
          Step({{"control", arg(1)}, {"down", down}});
        controls[arg(1)] = down;
        break;
      }
      case Op::IsPlayerControlOn:
        // An empty optional differs from both answers, so the first one always gets here; the
        // inner test then writes a step only if control is off or was known before.
        if (control != (result != 0)) {
          if (control || result == 0) Step({{"playerControl", result != 0}});
          control = result != 0;
        }
        break;
      case Op::GetCurrentPedWeapon: {
        const bool can = e.result[0] != 0 && static_cast<uint32_t>(e.outs[0]) == 0x34A67B97u;
        // Works as for playerControl: a first answer without the can is remembered but gives no
        // step.
        if (jerryCan != can) {
          if (jerryCan || can) Step({{"weapon", can ? "jerrycan" : "none"}});
          jerryCan = can;
        }
        break;
      }
      default:
        break;
    }
  }

  void Field(const RecordEvent& e) {
    if (!e.reached || !Known(e.vehicle)) return;
    nlohmann::ordered_json& v = Vehicle(e.vehicle);
    if (e.kind == RecordEvent::Kind::Write) {
      // The plug-in's own write becomes the expected level, so reading it back is not taken for a
      // change by the game.
      written[e.vehicle] = AsFloat(e.value);
      return;
    }
    const float value = AsFloat(e.value);
    switch (e.field) {
      case 0:
        // The first level read is the starting one; a later read counts as a change only if it is
        // more than 0.001 off the expected level.
        if (!v.contains("fuelLevel")) {
          v["fuelLevel"] = Rounded(value, 0.001);
          written[e.vehicle] = value;
        } else if (auto it = written.find(e.vehicle); it != written.end() && std::fabs(it->second - value) > 0.001f) {
          written[e.vehicle] = value;
          // The tank's first share, which the scenario's tankFraction puts in the game's
          // level too, is no change of the game's; any other is (a repair).
          const bool isFirstShare = v.contains("tankFraction") && !firstShareSeen.count(e.vehicle) &&
                                    std::fabs(v["fuelLevel"].get<float>() * v["tankFraction"].get<float>() - value) < 0.01f;
          // Marked at the first change whatever its cause, so only that one can pass as the share.
          // With a fuelLevel of 65 and a tankFraction of 0.5, a first change to 32.5 writes no
          // step, while a later jump to 65 writes gameFuel.
          firstShareSeen.insert(e.vehicle);
          if (!isFirstShare) Step({{"gameFuel", VehicleName(e.vehicle)}, {"value", Rounded(value, 0.001)}});
        }
        break;
      case 1:
        // Kept as the raw number, not read as a float like the other fields.
        if (!v.contains("tankFlag")) v["tankFlag"] = e.value;
        break;
      default: {
        auto& load = loads[e.vehicle];
        // Field 2 is load[0], written as engineA, and field 3 is load[1], written as engineB.
        const size_t i = e.field - 2u;
        const char* key = i == 0 ? "engineA" : "engineB";
        if (!v.contains(key)) {
          v[key] = Rounded(value, 0.001);
          load[i] = value;
        } else if (std::fabs(load[i] - value) >= LoadChange && now - loadAt[e.vehicle] >= LoadEveryMs) {
          load[i] = value;
          // Both loads share this time, so a change in one holds back a step for the other for 250
          // ms. The step carries both values, the other one as last kept.
          loadAt[e.vehicle] = now;
          Step({{"engineLoad", VehicleName(e.vehicle)}, {"a", Rounded(load[0], 0.001)}, {"b", Rounded(load[1], 0.001)}});
        }
      }
    }
  }

  void Key(const RecordEvent& e) {
    // The keys Tankora reads itself; the game's controls come from its answers.
    if (!IsKeyActing(e.value) || !ControlsOfKey(e.value, true).empty() || !ControlsOfKey(e.value, false).empty())
      return;
    // Bit 8 marks a release and is tested first, so flags of 12 count as a release and not as a
    // repeat.
    const bool isUp = (e.keyFlags & 8) != 0;
    if (!isUp && (e.keyFlags & 4) != 0) return;  // an auto-repeat
    Step({{"key", KeyName(e.value)}, {"down", !isUp}});
  }
};

}  // namespace

nlohmann::ordered_json ScenarioFromRecord(const SessionRecordFile& record) {
  // Gives the version, settings and pool state used below, and throws RecordError for a handle the
  // pool cannot hold before any step is built.
  const Scenario replay = ReplayScenario(record, "record");
  ScenarioWriter w(record);
  uint32_t firstTick = 0;
  bool hasTick = false;
  size_t frames = 0;
  for (const RecordEvent& e : record.events) {
    switch (e.kind) {
      case RecordEvent::Kind::Tick:
        if (!hasTick) {
          // All three start together, so that waits and the frame average count from the first
          // tick and not from 0.
          firstTick = w.now = w.stepAt = e.value;
          hasTick = true;
        }
        // The unsigned difference tells forward from backward across a wrap: from 0xFFFFFFF0 to
        // 0x10 is 32 and is taken, while from 5000 to 4990 is a huge number and is ignored, so now
        // never runs back.
        if (e.value - w.now < 0x80000000u) w.now = e.value;
        break;
      case RecordEvent::Kind::Wait:
        ++frames;
        break;
      case RecordEvent::Kind::Call:
        w.Call(e);
        break;
      case RecordEvent::Kind::Read:
      case RecordEvent::Kind::Write:
        w.Field(e);
        break;
      case RecordEvent::Kind::Key:
        w.Key(e);
        break;
      default:
        break;
    }
  }
  // Keeps the time after the last step, so the scenario runs on to the last recorded tick.
  if (w.now != w.stepAt) w.steps.push_back({{"wait", w.now - w.stepAt}});
  nlohmann::ordered_json s;
  s["description"] = "played from a session record of Tankora " + record.pluginVersion + " (" +
                     std::to_string(frames) + " frames)";
  s["gameVersion"] = replay.gameVersion;
  // The average frame length in whole milliseconds, at least 1: 60000 ms over 3600 frames gives
  // 16.
  if (frames > 0) s["frameMs"] = std::max<uint32_t>(1, static_cast<uint32_t>((w.now - firstTick) / frames));
  s["startTick"] = firstTick;
  if (replay.ini) s["ini"] = *replay.ini;
  if (replay.iniReadOnly) s["iniReadOnly"] = true;
  if (!replay.gameCode.entityPool) s["entityPool"] = false;
  if (w.hasPlayerPos) s["player"] = {{"pos", Position(w.playerPos)}};
  s["vehicles"] = nlohmann::ordered_json::array();
  for (const int32_t handle : w.order) s["vehicles"].push_back(w.vehicles[handle]);
  // Moved out, so the final wait has to be added before this.
  s["steps"] = std::move(w.steps);
  return s;
}

void WriteScenarioFromRecord(const SessionRecordFile& record, const std::string& path) {
  // Built before the file is opened, so a record that cannot be converted leaves an existing file
  // untouched.
  const std::string text = ScenarioFromRecord(record).dump(2) + "\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes what is still buffered, so the test after it catches a failed open, write or
  // flush alike.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace sim
