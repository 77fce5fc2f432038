// The STREAMING and TASK answers: animation dictionaries load over a few frames, and
// the player plays a clip only from a loaded one. Each answer names its page in the
// game's documentation (citizenfx/natives).
#include "host.h"

namespace sim {

void Host::ExecuteAnimation(Op op) {
  World& w = *world_;
  switch (op) {
    case Op::RequestAnimDict:  // STREAMING/RequestAnimDict.md
      w.animRequests.emplace(TextArg(0), 0);
      break;
    case Op::HasAnimDictLoaded:  // STREAMING/HasAnimDictLoaded.md
      SetIntResult(w.AnimDictLoaded(TextArg(0)) ? 1 : 0);
      break;
    case Op::TaskPlayAnim: {  // TASK/TaskPlayAnim.md
      const std::string dict = TextArg(1);
      const bool loaded = w.AnimDictLoaded(dict);
      if (IntArg(0) == w.player.ped && loaded) {
        w.animations.push_back({now_, dict, TextArg(2)});
        Note("player plays " + dict + " / " + TextArg(2));
        pourReport_.ClipStarted(w, dict, TextArg(2), now_);
      } else {
        Note("animation " + dict + " / " + TextArg(2) + " not played (" + (loaded ? "not the player" : "not loaded") +
             ")");
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace sim
