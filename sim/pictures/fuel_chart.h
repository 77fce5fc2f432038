// The run as a fuel chart records it, frame by frame: the litres in the tank the
// plug-in keeps on each vehicle, the cash of the three characters, and the moments a
// player notices (low fuel, refuelling, a tank run empty, a jerry-can pour, the menu).
// Long runs keep a bounded record: a series that grows past its limit keeps every
// other point and samples half as often from then on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/world.h"

namespace sim {

struct ChartPoint {
  uint32_t ms = 0;     // since the run's start
  double value = 0.0;  // litres or cash
};

// One line of the chart. A point of value NoValue breaks the line (the vehicle was
// gone or had no tank for a while).
struct ChartSeries {
  std::string name;
  std::vector<ChartPoint> points;
  uint32_t sampleMs = 0;  // the least time between two points kept
};
inline constexpr double ChartNoValue = -1.0;

enum class ChartMomentKind { LowFuel, Refuelling, Empty, Pour, Menu };

struct ChartMoment {
  ChartMomentKind kind = ChartMomentKind::LowFuel;
  uint32_t startMs = 0;
  uint32_t endMs = 0;  // equal to startMs for a moment without length
  std::string vehicle;  // the vehicle it concerns, if any
};

class FuelChart {
 public:
  static constexpr size_t MaxPoints = 4096;   // per series
  static constexpr size_t MaxMoments = 2000;  // later ones are counted, not kept

  // At the end of every frame; ms since the run's start, menuOpen as the timeline saw it.
  void FrameEnded(const World& w, uint32_t ms, bool menuOpen);
  // A point added directly (the first of a series fixes its start).
  static void Add(ChartSeries& series, uint32_t ms, double value);

  const std::vector<ChartSeries>& Tanks() const { return tanks_; }
  const std::vector<ChartSeries>& Cash() const { return cash_; }  // the three characters
  const std::vector<ChartMoment>& Moments() const { return moments_; }
  size_t MomentsLeftOut() const { return momentsLeftOut_; }
  uint32_t LastMs() const { return lastMs_; }
  // The largest tank seen, litres (0 before any tank was set up).
  double LargestTank() const { return largestTank_; }

 private:
  struct Watch {
    double litres = ChartNoValue;  // at the frame before
    uint32_t lastRise = 0;
    bool refuelling = false;
  };
  ChartSeries& TankSeries(const std::string& name);
  Watch& TankWatch(const std::string& name);
  void AddMoment(ChartMomentKind kind, uint32_t ms, const std::string& vehicle);
  ChartMoment* Open(ChartMomentKind kind, const std::string& vehicle);
  void WatchTanks(const World& w, uint32_t ms, bool pouring);
  void WatchSignals(const World& w, uint32_t ms, bool& pouring);

  bool started_ = false;
  std::vector<ChartSeries> tanks_;
  std::vector<std::pair<std::string, Watch>> watches_;
  std::vector<ChartSeries> cash_;
  std::vector<ChartMoment> moments_;
  size_t momentsLeftOut_ = 0;
  uint32_t lastMs_ = 0;
  double largestTank_ = 0.0;
  size_t soundsSeen_ = 0;
  size_t animationsSeen_ = 0;
  std::vector<int32_t> flashingBlips_;
  uint32_t pourEnd_ = 0;
  bool pourOpen_ = false;
  bool pourSeen_ = false;
  bool menuOpen_ = false;
};

}  // namespace sim
