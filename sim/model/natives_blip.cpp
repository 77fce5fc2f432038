// The blip answers (the HUD namespace's map markers). Each answer names its page in
// the game's documentation (citizenfx/natives).
#include "model/game.h"

namespace sim {

void Game::ExecuteBlip(Op op) {
  World& w = *world_;
  const std::string opName(Info(op).name);
  switch (op) {
    case Op::AddBlipForCoord: {  // HUD/AddBlipForCoord.md
      // The game keeps its blips in a fixed pool: a removed blip's handle is given to
      // the next blip added, so a handle kept after its RemoveBlip names another blip.
      Blip b;
      b.handle = 1;
      while (w.blips.count(b.handle)) ++b.handle;
      b.serial = ++w.blipsMade;
      b.pos = {FloatArg(0), FloatArg(1), FloatArg(2)};
      w.blips[b.handle] = b;
      SetIntResult(b.handle);
      break;
    }
    case Op::SetBlipSprite:          // HUD/SetBlipSprite.md
    case Op::SetBlipAsShortRange:    // HUD/SetBlipAsShortRange.md
    case Op::SetBlipRoute:           // HUD/SetBlipRoute.md
    case Op::SetBlipRouteColour:     // HUD/SetBlipRouteColour.md
    case Op::SetBlipFlashes: {       // HUD/SetBlipFlashes.md
      auto it = w.blips.find(IntArg(0));
      if (it == w.blips.end()) break;
      Blip& b = it->second;
      if (op == Op::SetBlipSprite) b.sprite = IntArg(1);
      if (op == Op::SetBlipAsShortRange) b.shortRange = BoolArg(1);
      if (op == Op::SetBlipRoute) b.route = BoolArg(1);
      if (op == Op::SetBlipRouteColour) b.routeColour = IntArg(1);
      if (op == Op::SetBlipFlashes) b.flashes = BoolArg(1);
      break;
    }
    case Op::BeginBlipName:  // HUD/BeginTextCommandSetBlipName.md
      OpenText(TextCommand::BlipName, opName.c_str());
      break;
    case Op::EndBlipName: {  // HUD/EndTextCommandSetBlipName.md
      const std::string text = CloseText(TextCommand::BlipName, opName.c_str());
      auto it = w.blips.find(IntArg(0));
      if (it != w.blips.end()) it->second.name = text;
      break;
    }
    case Op::RemoveBlip: {  // HUD/RemoveBlip.md
      int32_t* slot = OutArg(0);
      outValues_.push_back({0, *slot});
      w.blips.erase(*slot);
      *slot = 0;
      break;
    }
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
