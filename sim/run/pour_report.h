// The host's view of a jerry-can pour: whether it holds the plug-in's script (from its
// ask for the can's animations until the outro clip has played out), and the
// timeline's account of it: from the intro clip until the outro clip has played out,
// which vehicles' fuel changed by how many litres, and what is left in the can.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "model/world.h"

namespace sim {

class PourReport {
 public:
  // The plug-in asked for a dictionary or whether it has loaded: for the can's, a pour
  // has begun and waits for its animations.
  void DictionaryAsked(const std::string& dictionary);
  // The plug-in asked the player to play a clip at tick count now; played is false for
  // one whose dictionary has not loaded (the pour waits its length all the same).
  void ClipAsked(const World& w, const std::string& dictionary, const std::string& clip, bool played, uint32_t now);
  // At the end of each frame: the report once the outro has played out.
  std::optional<std::string> FrameEnded(const World& w, uint32_t now);
  // The plug-in's script is inside a pour, which holds it through its own frame waits.
  bool HoldsScript() const { return stage_ != Stage::None; }

 private:
  enum class Stage { None, Loading, Clips, Outro };
  Stage stage_ = Stage::None;
  bool isLoadAwaited_ = false;  // during this frame
  uint32_t outroStart_ = 0;
  // The report: from a played intro; due once a played outro has played out.
  bool pouring_ = false;
  bool outroPlaying_ = false;
  int32_t canBefore_ = 0;
  std::map<std::string, float> litresBefore_;  // every vehicle's fuel level at the intro
};

}  // namespace sim
