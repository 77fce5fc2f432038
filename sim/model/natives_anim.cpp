// The STREAMING and TASK answers: animation dictionaries load over a few frames, and
// the player plays a clip only from a loaded one. Each answer names its page in the
// game's documentation (citizenfx/natives).
#include "model/game.h"

namespace sim {

void Game::ExecuteAnimation(Op op) {
  World& w = *world_;
  switch (op) {
    case Op::RequestAnimDict:  // STREAMING/RequestAnimDict.md
      w.animRequests.emplace(TextArg(0), 0);
      news_.animations.push_back({TextArg(0), std::nullopt, false});
      break;
    case Op::HasAnimDictLoaded:  // STREAMING/HasAnimDictLoaded.md
      SetIntResult(w.AnimDictLoaded(TextArg(0)) ? 1 : 0);
      news_.animations.push_back({TextArg(0), std::nullopt, false});
      break;
    case Op::TaskPlayAnim: {  // TASK/TaskPlayAnim.md
      const std::string dict = TextArg(1);
      const bool loaded = w.AnimDictLoaded(dict);
      const bool isPlayer = IntArg(0) == w.player.ped;
      if (isPlayer) news_.animations.push_back({dict, TextArg(2), loaded});
      if (isPlayer && loaded) {
        w.animations.push_back({now_, dict, TextArg(2)});
        Note("player plays " + dict + " / " + TextArg(2));
      } else {
        Note("animation " + dict + " / " + TextArg(2) + " not played (" + (loaded ? "not the player" : "not loaded") +
             ")");
      }
      break;
    }
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
