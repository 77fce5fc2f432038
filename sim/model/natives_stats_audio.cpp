// The STATS and AUDIO answers: the characters' cash and the frontend sounds. Each
// answer names its page in the game's documentation (citizenfx/natives).
#include "model/game.h"

namespace sim {

void Game::ExecuteStats(Op op) {
  World& w = *world_;
  auto it = w.stats.find(HashArg(0));
  switch (op) {
    case Op::StatGetInt:  // STATS/StatGetInt.md
      if (w.statReadable && it != w.stats.end()) {
        *OutArg(1) = it->second;
        outValues_.push_back({1, it->second});
        SetIntResult(1);
      } else {
        SetIntResult(0);
      }
      break;
    case Op::StatSetInt:  // STATS/StatSetInt.md
      if (it != w.stats.end()) it->second = IntArg(1);
      SetIntResult(it != w.stats.end() ? 1 : 0);
      break;
    default:
      Unrouted(op);
      break;
  }
}

void Game::ExecuteAudio(Op op) {
  if (op != Op::PlaySoundFrontend) return;
  // AUDIO/PlaySoundFrontend.md
  Sound s{now_, frame_, IntArg(0), TextArg(1), TextArg(2)};
  Note("sound " + s.name + " (" + s.set + ")");
  world_->sounds.push_back(std::move(s));
}

}  // namespace sim
