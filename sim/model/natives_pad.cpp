// The PAD answers: controls held and disabled, in the three control groups. Each
// answer names its page in the game's documentation (citizenfx/natives).
#include "model/game.h"

namespace sim {

void Game::ExecutePad(Op op) {
  World& w = *world_;
  const int32_t group = IntArg(0);
  if (group < 0 || group > 2) Refuse(std::string(Info(op).name) + ": the game has no control group " + std::to_string(group));
  const int32_t control = IntArg(1);
  switch (op) {
    case Op::IsControlPressed:  // PAD/IsControlPressed.md
      SetIntResult(group == 2 && w.ControlPressed(control) ? 1 : 0);
      if (group == 2) w.frame.polledControls.push_back(control);
      break;
    case Op::DisableControlAction:  // PAD/DisableControlAction.md
      if (group == 2 && BoolArg(2)) {
        w.controlsDisabled.insert(control);
        w.frame.disabledControls.push_back(control);
      }
      break;
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
