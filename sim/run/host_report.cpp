// What the host writes about a run: snapshots (as trace lines) and the timeline.
#include "run/host.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/log.h"
#include "model/game_reference.h"
#include "model/sim_math.h"
#include "model/text_format.h"

namespace sim {

namespace {

constexpr int32_t BarBackgroundColour[4] = {0, 0, 0, 120};

double FloatDecorator(const Vehicle& v, const char* name) { return FloatDecoratorOf(v, name).value_or(0.0f); }

// The tank the plug-in keeps on a vehicle, in its decorators.
struct Tank {
  double capacity = 0.0;  // litres
  double fraction = 0.0;
};
Tank TankOf(const Vehicle& v) { return {FloatDecorator(v, TankCapacityDecorator), FloatDecorator(v, TankFractionDecorator)}; }

// The fuel bar as the plug-in draws it: its black background rectangle, then the fill,
// lower, on the same centre line and from the same left edge.
bool IsFuelBarDrawn(const FrameDraw& frame) {
  for (size_t i = 0; i + 1 < frame.rects.size(); ++i) {
    const DrawnRect& back = frame.rects[i];
    const DrawnRect& fill = frame.rects[i + 1];
    if (!std::equal(std::begin(back.colour), std::end(back.colour), std::begin(BarBackgroundColour))) continue;
    const float leftGap = (fill.x - fill.width / 2) - (back.x - back.width / 2);  // 0 but for rounding
    if (fill.y == back.y && fill.height < back.height && leftGap > -1e-4f && leftGap < 1e-4f) return true;
  }
  return false;
}

}  // namespace

nlohmann::json Host::Snapshot(const std::string& label) const {
  return nlohmann::json::parse(SnapshotLine(label));
}

std::string Host::SnapshotLine(const std::string& label) const {
  const World& w = game_->world();
  using J = nlohmann::ordered_json;
  J s;
  s["snapshot"] = label;
  s["t"] = now_;
  s["f"] = frame_;
  const Vec3 pp = w.PlayerPosition();
  J player;
  player["index"] = w.player.index;
  player["ped"] = w.player.ped;
  player["pos"] = {FloatJson(pp.x), FloatJson(pp.y), FloatJson(pp.z)};
  player["heading"] = FloatJson(w.player.heading);
  char model[16];
  std::snprintf(model, sizeof model, "0x%08X", w.player.model);
  player["model"] = model;
  player["control"] = w.player.control;
  player["vehicle"] = w.player.vehicle.empty() ? J(nullptr) : J(w.player.vehicle);
  player["weapon"] = w.player.weapon == JerryCanHash ? "jerrycan" : (w.player.weapon == UnarmedHash ? "none" : "other");
  auto ammo = w.player.ammo.find(JerryCanHash);
  player["jerryCanAmmo"] = ammo == w.player.ammo.end() ? 0 : ammo->second;
  s["player"] = player;
  J vehicles = J::array();
  for (const Vehicle& v : w.vehicles) {
    J o;
    o["name"] = v.name;
    o["handle"] = v.handle;
    o["class"] = v.vehicleClass;
    o["fuelLevel"] = FloatJson(w.pool.FuelLevel(v.handle));
    o["tankFlag"] = w.pool.TankFlag(v.handle);
    J decorators = J::object();
    for (const auto& [name, value] : v.decorators) {
      if (std::holds_alternative<int32_t>(value))
        decorators[name] = std::get<int32_t>(value);
      else
        decorators[name] = FloatJson(std::get<float>(value));
    }
    o["decorators"] = decorators;
    o["engine"] = w.EngineRunning(v);
    o["undriveable"] = v.undriveable;
    o["speed"] = FloatJson(w.Speed(v));
    o["pos"] = {FloatJson(v.pos.x), FloatJson(v.pos.y), FloatJson(v.pos.z)};
    vehicles.push_back(o);
  }
  s["vehicles"] = vehicles;
  s["cash"] = {w.Cash(0), w.Cash(1), w.Cash(2)};
  J blips = J::array();
  for (const auto& [handle, b] : w.blips) {
    J o;
    o["handle"] = handle;
    o["pos"] = {FloatJson(b.pos.x), FloatJson(b.pos.y), FloatJson(b.pos.z)};
    o["sprite"] = b.sprite;
    o["shortRange"] = b.shortRange;
    o["name"] = b.name;
    o["flashes"] = b.flashes;
    o["route"] = b.route;
    o["routeColour"] = b.routeColour;
    blips.push_back(o);
  }
  s["blips"] = blips;
  J notes = J::array();
  for (const Notification& n : w.notifications) notes.push_back({{"handle", n.handle}, {"text", n.text}});
  s["notifications"] = notes;
  s["notificationReposts"] = w.notificationReposts;
  s["helpText"] = w.lastFrame.helpText ? J(*w.lastFrame.helpText) : J(nullptr);
  s["subtitle"] = w.subtitle ? J(*w.subtitle) : J(nullptr);
  auto settings = SettingsBytes();
  s["settings"] = settings ? J(*settings) : J(nullptr);
  return JsonLine(s);
}

void Host::Note(const std::string& text) {
  const uint32_t ms = now_ - scenario_.startTick;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%5u.%03u] ", ms / 1000, ms % 1000);
  std::string line = stamp + ReadableText(text);
  if (options_.timelineOut) *options_.timelineOut << line << '\n';
  timeline_.push_back(std::move(line));
}

std::string Host::Timeline() const {
  std::string out;
  for (const std::string& line : timeline_) out += line + '\n';
  return out;
}

// What the plug-in found in the game's memory, as it writes it into Tankora.log: the
// lines on the build, the record's cover, the entity lookup and pool, each field's
// source, the vehicles' values and safe mode.
void Host::NotePluginLog() {
  static constexpr std::string_view Told[] = {"Game version:", "Public record:", "Entity lookup:", "Entity pool:",
                                              "Fuel level:",   "Top gear:",       "RPM:",           "Throttle:",
                                              "Safe mode:",    "First vehicle values:", "Vehicle values:"};
  static constexpr std::string_view PoolFound = "Entity pool: found";
  std::error_code error;
  const std::filesystem::path path = pluginDir_ / LogFileName;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return;
  if (size < logBytesRead_) logBytesRead_ = 0;  // a new load's log
  if (size == logBytesRead_) return;
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(logBytesRead_));
  std::string text(static_cast<size_t>(size - logBytesRead_), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string_view line(text.data() + start, end - start);
    // Where the pool's instruction lies depends on the game program, which differs
    // between the Linux and the Windows host: the timeline says only that it was found.
    const std::string_view shown = line.starts_with(PoolFound) ? PoolFound : line;
    if (std::any_of(std::begin(Told), std::end(Told), [&](std::string_view told) { return line.starts_with(told); }))
      Note("Tankora.log: " + std::string(shown));
  }
  logBytesRead_ += start;
}

void Host::NoteWorldChanges() {
  World& w = game_->world();
  // Blips.
  for (const auto& [handle, b] : w.blips) {
    auto old = reportedBlips_.find(handle);
    // A handle given to a new blip in the frame its old blip was removed.
    if (old != reportedBlips_.end() && old->second.serial != b.serial) {
      Note("blip " + std::to_string(handle) + " removed from " + Pos(old->second.pos));
      reportedBlips_.erase(old);
      old = reportedBlips_.end();
    }
    if (old == reportedBlips_.end()) {
      Note("blip " + std::to_string(handle) + " added at " + Pos(b.pos) + " \"" + b.name + "\"" +
           (b.flashes ? ", flashing" : "") + (b.route ? ", GPS route" : ""));
      continue;
    }
    if (old->second.flashes != b.flashes)
      Note("blip " + std::to_string(handle) + (b.flashes ? " flashing" : " stops flashing"));
    if (old->second.route != b.route)
      Note("blip " + std::to_string(handle) + (b.route ? " GPS route on" : " GPS route off"));
  }
  for (const auto& [handle, b] : reportedBlips_)
    if (!w.blips.count(handle)) Note("blip " + std::to_string(handle) + " removed from " + Pos(b.pos));
  reportedBlips_ = w.blips;

  // Help text and subtitle.
  if (w.lastFrame.helpText != reportedHelp_) {
    if (w.lastFrame.helpText)
      Note(std::string(w.lastFrame.helpBeep ? "help text (beep): \"" : "help text: \"") + *w.lastFrame.helpText + "\"");
    else
      Note("help text gone");
    reportedHelp_ = w.lastFrame.helpText;
  }
  if (w.subtitle != reportedSubtitle_) {
    if (w.subtitle) Note("subtitle: \"" + *w.subtitle + "\"");
    reportedSubtitle_ = w.subtitle;
  }

  menuTimeline_.Observe(
      w, now_, pourReport_.HoldsScript(), [this] { return SettingsBytes(); },
      [this](const std::string& line) { Note(line); });

  // Cash: a line a second while it changes, then the run's total once it has been
  // still for a second.
  for (int c = 0; c < 3; ++c) {
    const int32_t cash = w.Cash(c);
    CashRun& run = cashRuns_[c];
    const std::string who = "cash of character " + std::to_string(c) + ": ";
    if (cash != run.lastSeen) {
      if (!run.isOpen) run = {true, run.lastSeen, run.lastSeen, now_, now_ - 1000};
      run.lastChange = now_;
      run.lastSeen = cash;
    }
    const auto tellChange = [&] {
      if (cash == reportedCash_[c]) return;
      Note(who + std::to_string(reportedCash_[c]) + " -> " + std::to_string(cash) + " (" +
           SignedText(static_cast<int64_t>(cash) - reportedCash_[c]) + ")");
      reportedCash_[c] = cash;
      run.lastReport = now_;
    };
    if (run.isOpen && now_ - run.lastReport >= 1000) tellChange();
    if (run.isOpen && now_ - run.lastChange >= 1000) {
      tellChange();
      Note(who + std::to_string(cash) + " (" + SignedText(static_cast<int64_t>(cash) - run.start) + " in all)");
      run.isOpen = false;
    }
  }

  // Notifications as the feed shows them. Every post is told; one that takes the
  // place of a note removed in the same frame says so (the feed slides it in anew).
  std::map<int32_t, Notification> notes;
  for (const Notification& n : w.notifications) notes[n.handle] = n;
  std::vector<Notification> gone;
  for (const auto& [handle, n] : reportedNotes_)
    if (!notes.count(handle)) gone.push_back(n);
  for (const auto& entry : notes) {
    const int32_t handle = entry.first;
    const Notification& n = entry.second;
    if (reportedNotes_.count(handle)) continue;
    // The note it replaces: one of the same text first, else the oldest gone.
    auto replaced = std::find_if(gone.begin(), gone.end(), [&](const Notification& g) { return g.text == n.text; });
    if (replaced == gone.end()) replaced = gone.begin();
    if (replaced == gone.end()) {
      Note("notification " + std::to_string(handle) + ": \"" + n.text + "\"");
      continue;
    }
    const Notification old = *replaced;
    gone.erase(replaced);
    Note("notification " + std::to_string(handle) + ": \"" + n.text + "\" (replaces notification " +
         std::to_string(old.handle) + (old.text == n.text ? ", the same text" : ", \"" + old.text + "\"") +
         ", still on screen)");
  }
  for (const Notification& n : gone) Note("notification " + std::to_string(n.handle) + " removed");
  reportedNotes_ = std::move(notes);

  // Engines and drivability.
  for (const Vehicle& v : w.vehicles) {
    const bool running = w.EngineRunning(v);
    if (reportedEngine_[v.name] != running) {
      Note(v.name + ": engine " + (running ? "running" : "stopped"));
      reportedEngine_[v.name] = running;
    }
    if (reportedUndriveable_[v.name] != v.undriveable) {
      Note(v.name + (v.undriveable ? " is undriveable" : " is driveable again"));
      reportedUndriveable_[v.name] = v.undriveable;
    }
    // What the vehicle does, not what its driver asks for: a vehicle that cannot move
    // (its engine stopped, dry or undriveable) stands at speed 0.
    const float speed = w.Speed(v);
    if (reportedSpeed_[v.name] != speed) {
      Note(speed == 0.0f ? v.name + " stops" : v.name + " moves at " + Fixed(speed, 1) + " m/s");
      reportedSpeed_[v.name] = speed;
    }
  }

  // Tanks set up, the fuel bar and player control.
  for (const Vehicle& v : w.vehicles) {
    const std::optional<int32_t> state = IntDecoratorOf(v, TankStateDecorator);
    if (state == reportedTank_[v.name]) continue;
    reportedTank_[v.name] = state;
    if (!state) continue;
    if (*state == 0) {
      Note(v.name + ": no tank: class " + std::to_string(v.vehicleClass) + " (" + VehicleClassName(v.vehicleClass) + ")");
    } else {
      const Tank tank = TankOf(v);
      Note(v.name + ": " + (*state == 2 ? "special " : "") + "tank set up: " + Fixed(tank.capacity, 1) + " L, " +
           Fixed(tank.fraction * 100.0, 1) + " %");
    }
  }
  const bool bar = IsFuelBarDrawn(w.lastFrame);
  if (bar != reportedBar_) Note(bar ? "fuel bar shown" : "fuel bar hidden");
  reportedBar_ = bar;
  if (w.player.control != reportedControl_) Note(std::string("player control ") + (w.player.control ? "on" : "off"));
  reportedControl_ = w.player.control;

  // The tank of the player's vehicle, once a second while it changes: its litres and
  // share, and the game's own level when that does not follow the tank.
  if (Reached(now_, lastFuelReport_ + 1000)) {
    lastFuelReport_ = now_;
    std::string current;
    const Vehicle* v = w.PlayerVehicle();
    if (v && IntDecoratorOf(*v, TankStateDecorator).value_or(0) != 0) {
      const Tank tank = TankOf(*v);
      const double litres = tank.capacity * tank.fraction;
      const double game = w.pool.FuelLevel(v->handle);
      current = "fuel " + v->name + ": " + Fixed(litres, 2) + " L (" + Fixed(tank.fraction * 100.0, 1) + " %)";
      if (Fixed(game, 2) != Fixed(litres, 2)) current += ", the game's level " + Fixed(game, 2) + " L";
    }
    if (!current.empty() && current != reportedFuel_) Note(current);
    reportedFuel_ = current;
  }

  if (auto pour = pourReport_.FrameEnded(w, now_)) Note(*pour);
  chart_.FrameEnded(w, now_ - scenario_.startTick, menuTimeline_.IsOpen());
}

}  // namespace sim
