// The fuel chart's record of a run, kept at the end of every frame.
#include "pictures/fuel_chart.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint32_t TankSampleMs = 100;
constexpr uint32_t CashSampleMs = 100;
// A refuelling has ended once the tank has not risen for this long.
constexpr uint32_t RefuelQuietMs = 1000;
// Low-fuel signals this close to the last one (the second play of the sound, the
// marker that starts flashing with it) belong to the same moment.
constexpr uint32_t LowFuelMergeMs = 3000;
// The signal the plug-in plays on entering low fuel and as its reminder.
constexpr const char* LowFuelSound = "Virus_Eradicated";
// A pour whose outro never comes ends this long after its last clip started.
constexpr uint32_t PourQuietMs = 2000;
// The can's fuel goes in as the outro ends: a rise this soon after is the pour's.
constexpr uint32_t PourSettleMs = 500;

// The plug-in's tank on a vehicle: set up when its state decorator is there and not 0.
bool TankLitres(const Vehicle& v, double& litres, double& capacity) {
  if (IntDecoratorOf(v, TankStateDecorator).value_or(0) == 0) return false;
  capacity = FloatDecoratorOf(v, TankCapacityDecorator).value_or(0.0f);
  litres = capacity * FloatDecoratorOf(v, TankFractionDecorator).value_or(0.0f);
  // A value the plug-in never writes is still drawn, within the chart.
  if (!(litres >= 0.0) || !(litres <= 1e6)) litres = litres > 0.0 ? 1e6 : 0.0;
  if (!(capacity >= 0.0) || !(capacity <= 1e6)) capacity = capacity > 0.0 ? 1e6 : 0.0;
  return true;
}

// Every other point, the first and the last kept.
void Thin(ChartSeries& series) {
  std::vector<ChartPoint> kept;
  kept.reserve(series.points.size() / 2 + 2);
  for (size_t i = 0; i < series.points.size(); i += 2) kept.push_back(series.points[i]);
  if (series.points.size() % 2 == 0) kept.push_back(series.points.back());
  series.points = std::move(kept);
  series.sampleMs = std::max<uint32_t>(series.sampleMs, 1) * 2;
}

}  // namespace

// The last point follows the latest value until sampleMs have passed since the one
// before it; a line that breaks or reaches 0 keeps the point where it did.
void FuelChart::Add(ChartSeries& series, uint32_t ms, double value) {
  std::vector<ChartPoint>& points = series.points;
  if (!points.empty()) {
    const ChartPoint& last = points.back();
    if (last.value == value && points.size() >= 2 && points[points.size() - 2].value == value) {
      points.back().ms = ms;  // a flat stretch needs only its ends
      return;
    }
    const bool turn = (last.value == ChartNoValue) != (value == ChartNoValue) || (last.value == 0.0) != (value == 0.0);
    if (!turn && points.size() >= 2 && ms - points[points.size() - 2].ms < series.sampleMs &&
        last.value != ChartNoValue && last.value != 0.0) {
      points.back() = {ms, value};
      return;
    }
  }
  points.push_back({ms, value});
  if (points.size() > MaxPoints) Thin(series);
}

ChartSeries& FuelChart::TankSeries(const std::string& name) {
  for (ChartSeries& s : tanks_)
    if (s.name == name) return s;
  tanks_.push_back({name, {}, TankSampleMs});
  return tanks_.back();
}

FuelChart::Watch& FuelChart::TankWatch(const std::string& name) {
  for (auto& [n, watch] : watches_)
    if (n == name) return watch;
  watches_.emplace_back(name, Watch{});
  return watches_.back().second;
}

void FuelChart::AddMoment(ChartMomentKind kind, uint32_t ms, const std::string& vehicle) {
  if (moments_.size() >= MaxMoments) {
    ++momentsLeftOut_;
    return;
  }
  moments_.push_back({kind, ms, ms, vehicle});
}

// The latest moment of that kind for that vehicle, or none.
ChartMoment* FuelChart::Open(ChartMomentKind kind, const std::string& vehicle) {
  for (auto it = moments_.rbegin(); it != moments_.rend(); ++it)
    if (it->kind == kind && it->vehicle == vehicle) return &*it;
  return nullptr;
}

void FuelChart::WatchSignals(const World& w, uint32_t ms, bool& pouring) {
  const Vehicle* seat = w.PlayerVehicle();
  const std::string driven = seat ? seat->name : std::string();
  bool low = false;
  if (w.sounds.size() < soundsSeen_) soundsSeen_ = 0;
  for (size_t i = soundsSeen_; i < w.sounds.size(); ++i) low = low || w.sounds[i].name == LowFuelSound;
  soundsSeen_ = w.sounds.size();
  std::vector<int32_t> flashing;
  for (const auto& [handle, blip] : w.blips)
    if (blip.flashes) flashing.push_back(handle);
  for (int32_t handle : flashing)
    low = low || std::find(flashingBlips_.begin(), flashingBlips_.end(), handle) == flashingBlips_.end();
  flashingBlips_ = std::move(flashing);
  if (low) {
    ChartMoment* last = Open(ChartMomentKind::LowFuel, driven);
    if (last && ms - last->endMs < LowFuelMergeMs && momentsLeftOut_ == 0)
      last->endMs = ms;
    else
      AddMoment(ChartMomentKind::LowFuel, ms, driven);
  }

  if (w.animations.size() < animationsSeen_) animationsSeen_ = 0;
  for (size_t i = animationsSeen_; i < w.animations.size(); ++i) {
    const Animation& clip = w.animations[i];
    if (clip.dictionary != JerryCanAnimDictionary) continue;
    if (!pourOpen_) AddMoment(ChartMomentKind::Pour, ms, {});
    pourOpen_ = pourSeen_ = true;
    pourEnd_ = ms + (clip.name == JerryCanOutro ? JerryCanOutroMs : PourQuietMs);
  }
  animationsSeen_ = w.animations.size();
  if (pourOpen_) {
    const bool ended = static_cast<int32_t>(ms - pourEnd_) >= 0;
    if (ChartMoment* pour = Open(ChartMomentKind::Pour, {}); pour && momentsLeftOut_ == 0)
      pour->endMs = ended ? pourEnd_ : ms;
    if (ended) pourOpen_ = false;
  }
  pouring = pourOpen_ || (pourSeen_ && ms - pourEnd_ < PourSettleMs);
}

void FuelChart::WatchTanks(const World& w, uint32_t ms, bool pouring) {
  for (const Vehicle& v : w.vehicles) {
    double litres = 0.0, capacity = 0.0;
    const bool hasTank = TankLitres(v, litres, capacity);
    Watch& watch = TankWatch(v.name);
    if (!hasTank) {
      if (watch.litres != ChartNoValue) Add(TankSeries(v.name), ms, ChartNoValue);
      watch = {};
      continue;
    }
    largestTank_ = std::max(largestTank_, capacity);
    Add(TankSeries(v.name), ms, litres);
    const double before = watch.litres;
    if (before != ChartNoValue && before > 0.0 && litres == 0.0) AddMoment(ChartMomentKind::Empty, ms, v.name);
    if (before != ChartNoValue && litres > before && !pouring) {
      if (!watch.refuelling) AddMoment(ChartMomentKind::Refuelling, ms, v.name);
      watch.refuelling = true;
      watch.lastRise = ms;
    }
    if (watch.refuelling) {
      if (ChartMoment* refuel = Open(ChartMomentKind::Refuelling, v.name); refuel && momentsLeftOut_ == 0)
        refuel->endMs = watch.lastRise;
      if (ms - watch.lastRise >= RefuelQuietMs) watch.refuelling = false;
    }
    watch.litres = litres;
  }
  // Vehicles gone from the world: their lines break.
  for (auto& [name, watch] : watches_) {
    if (watch.litres == ChartNoValue || w.FindVehicle(name)) continue;
    Add(TankSeries(name), ms, ChartNoValue);
    watch = {};
  }
}

void FuelChart::FrameEnded(const World& w, uint32_t ms, bool menuOpen) {
  if (!started_) {
    for (int c = 0; c < 3; ++c) cash_.push_back({"character " + std::to_string(c), {}, CashSampleMs});
    started_ = true;
  }
  lastMs_ = ms;
  for (int c = 0; c < 3; ++c) Add(cash_[static_cast<size_t>(c)], ms, w.Cash(c));
  bool pouring = false;
  WatchSignals(w, ms, pouring);
  WatchTanks(w, ms, pouring);
  if (menuOpen && !menuOpen_) AddMoment(ChartMomentKind::Menu, ms, {});
  if (menuOpen)
    if (ChartMoment* menu = Open(ChartMomentKind::Menu, {}); menu && momentsLeftOut_ == 0) menu->endMs = ms;
  menuOpen_ = menuOpen;
}

}  // namespace sim
