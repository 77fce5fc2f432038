// The pour's line in the timeline, for example
//   pour ends: car 0.00 -> 5.40 L (+5.40 L); jerry can 3300 left (1200 used)
#include "run/pour_report.h"

#include <cstdio>

namespace sim {

namespace {

// A player with no entry for the can counts as holding 0.
int32_t CanContent(const World& w) {
  auto it = w.player.ammo.find(JerryCanHash);
  return it == w.player.ammo.end() ? 0 : it->second;
}

// Litres with two decimals; signed shows the sign of a change.
std::string Litres(double litres, bool isChange = false) {
  char buf[48];
  std::snprintf(buf, sizeof buf, isChange ? "%+.2f" : "%.2f", litres);
  return buf;
}

}  // namespace

// Has to come again in each frame of the wait: FrameEnded clears isLoadAwaited_, and a Loading
// stage without a fresh ask drops to None. An ask made during Clips or Outro leaves the stage
// alone.
void PourReport::DictionaryAsked(const std::string& dictionary) {
  if (dictionary != JerryCanAnimDictionary) return;
  if (stage_ == Stage::None) stage_ = Stage::Loading;
  isLoadAwaited_ = true;
}

void PourReport::ClipAsked(const World& w, const std::string& dictionary, const std::string& clip, bool played,
                           uint32_t now) {
  if (dictionary != JerryCanAnimDictionary) return;
  // The stage moves on even for a clip that did not play; the report below takes only played ones.
  if (clip == JerryCanOutro) {
    stage_ = Stage::Outro;
    outroStart_ = now;
  } else {
    stage_ = Stage::Clips;
  }
  if (!played) return;
  if (clip == "fire_intro") {
    pouring_ = true;
    outroPlaying_ = false;
    canBefore_ = CanContent(w);
    litresBefore_.clear();
    // Kept by name, so that FrameEnded can look each vehicle up again and tell one that is gone.
    for (const Vehicle& v : w.vehicles) litresBefore_[v.name] = w.pool.FuelLevel(v.handle);
  } else if (clip == JerryCanOutro && pouring_) {
    outroPlaying_ = true;
  }
}

std::optional<std::string> PourReport::FrameEnded(const World& w, uint32_t now) {
  // A load no longer awaited has timed out; an outro played out ends the pour.
  const bool isOutroOver = now - outroStart_ >= JerryCanOutroMs;
  // The outro's age is an unsigned difference of ticks, so it stays right when the tick count
  // wraps.
  if ((stage_ == Stage::Loading && !isLoadAwaited_) || (stage_ == Stage::Outro && isOutroOver)) stage_ = Stage::None;
  isLoadAwaited_ = false;
  if (!outroPlaying_ || !isOutroOver) return std::nullopt;
  // Another report needs a new played intro first.
  pouring_ = false;
  outroPlaying_ = false;
  std::string line = "pour ends:";
  bool any = false;
  for (const auto& [name, before] : litresBefore_) {
    const Vehicle* v = w.FindVehicle(name);
    if (!v) {
      line += std::string(any ? "," : "") + " " + name + " is gone";
      any = true;
      continue;
    }
    const float after = w.pool.FuelLevel(v->handle);
    // A difference too small for two decimals still gets its place in the line.
    if (after == before) continue;
    line += std::string(any ? "," : "") + " " + name + " " + Litres(before) + " -> " + Litres(after) + " L (" +
            Litres(static_cast<double>(after) - before, true) + " L)";
    any = true;
  }
  if (!any) line += " no vehicle's fuel changed";
  const int32_t content = CanContent(w);
  // Widened to 64 bits so the difference cannot overflow: 4500 before and 3300 now gives 1200
  // used, and a can that gained content gives a negative number.
  line += "; jerry can " + std::to_string(content) + " left (" +
          std::to_string(static_cast<int64_t>(canBefore_) - content) + " used)";
  return line;
}

}  // namespace sim
