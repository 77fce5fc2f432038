// The STREAMING and TASK answers: animation dictionaries load over a few frames, and
// the player plays a clip only from a loaded one. Each answer names its page in the
// game's documentation (citizenfx/natives).
#include "run/host.h"

namespace sim {

void Host::ExecuteAnimation(Op op) {
  World& w = *world_;
  switch (op) {
    case Op::RequestAnimDict:  // STREAMING/RequestAnimDict.md
      w.animRequests.emplace(TextArg(0), 0);
      pourReport_.DictionaryAsked(TextArg(0));
      break;
    case Op::HasAnimDictLoaded:  // STREAMING/HasAnimDictLoaded.md
      SetIntResult(w.AnimDictLoaded(TextArg(0)) ? 1 : 0);
      pourReport_.DictionaryAsked(TextArg(0));
      break;
    case Op::TaskPlayAnim: {  // TASK/TaskPlayAnim.md
      const std::string dict = TextArg(1);
      const bool loaded = w.AnimDictLoaded(dict);
      const bool isPlayer = IntArg(0) == w.player.ped;
      if (isPlayer) pourReport_.ClipAsked(w, dict, TextArg(2), loaded, now_);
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
