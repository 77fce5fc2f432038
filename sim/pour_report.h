// The timeline's account of a jerry-can pour: from the intro clip until the outro
// clip has played out, which vehicles' fuel changed by how many litres, and what is
// left in the can.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "world.h"

namespace sim {

inline constexpr const char* JerryCanAnimDictionary = "weapon@w_sp_jerrycan";
inline constexpr uint32_t JerryCanOutroMs = 1033;  // length of the "fire_outro" clip

class PourReport {
 public:
  // The player started a clip of any dictionary at tick count now.
  void ClipStarted(const World& w, const std::string& dictionary, const std::string& clip, uint32_t now);
  // At the end of each frame: the report once the outro has played out.
  std::optional<std::string> FrameEnded(const World& w, uint32_t now);

 private:
  bool pouring_ = false;
  bool outroPlaying_ = false;
  uint32_t outroStart_ = 0;
  int32_t canBefore_ = 0;
  std::map<std::string, float> litresBefore_;  // every vehicle's fuel level at the intro
};

}  // namespace sim
