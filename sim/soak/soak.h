// soak/: the long random session and its invariants. It uses run/, model/ and, for
// now, the plug-in's own records (src/), which its invariants read.
//
// The soak: a long session of random play from a seed, with the invariants a player
// relies on checked after every frame. `tankora-sim soak --seed N --hours H`.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace sim {

class Sim;

struct SoakOptions {
  uint64_t seed = 1;
  double hours = 1.0;                // simulated time
  std::ostream* progress = nullptr;  // a line per simulated hour, when set
};

struct SoakResult {
  uint64_t frames = 0;
  uint64_t events = 0;  // random actions applied
  uint64_t checks = 0;  // invariants checked, summed over frames
  // Through the in-game menu: its openings, and the stations its Fuel stations page
  // created and removed.
  uint64_t menuOpenings = 0;
  uint64_t stationsCreated = 0;
  uint64_t stationsRemoved = 0;
  // Road distances the plug-in asked the game for, and those the game could not measure
  // (the road nodes not loaded there).
  uint64_t roadAnswers = 0;
  uint64_t roadAnswersFailed = 0;
  // "seed N, frame F: invariant: what was seen", when one failed.
  std::optional<std::string> failure;
};

SoakResult RunSoak(const SoakOptions& options);
// The session's figures in one line: "seed 7: 1000 frames, 12 events, ...".
std::string SoakSummary(uint64_t seed, const SoakResult& result);

// The invariants on the plug-in and the game after a frame, with what they remember
// between frames. Check gives the first broken one as "invariant: what was seen".
class SoakInvariants {
 public:
  explicit SoakInvariants(uint32_t frameMs);
  ~SoakInvariants();
  std::optional<std::string> Check(const Sim& sim);
  // Starts measuring the fuel that goes into the player's vehicle; before the first frame.
  void Watch(Sim& sim);
  // Tells that the game set a vehicle's fuel level (a repair): what the tank takes from
  // it next is not a station's.
  void GameRefuelled(const std::string& vehicle, float litres);
  // Tells that the settings file refuses writes from now on, or takes them again.
  void SettingsWritable(const Sim& sim, bool writable);
  uint64_t Checks() const { return checks_; }

 private:
  struct Memory;
  uint32_t frameMs_;
  uint64_t checks_ = 0;
  std::unique_ptr<Memory> memory_;
};

// Platform part: makes the settings file refuse writes (also for root) or take them again.
// False when this system cannot lock it.
bool LockSettingsFile(const std::string& path, bool locked);
// Changes whenever the file is written.
std::string SettingsFileStamp(const std::string& path);

}  // namespace sim
