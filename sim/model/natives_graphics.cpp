// The GRAPHICS answers: rectangles drawn this frame and the screen's size. Each answer
// names its page in the game's documentation (citizenfx/natives).
#include "model/game.h"

namespace sim {

void Game::ExecuteGraphics(Op op) {
  World& w = *world_;
  switch (op) {
    case Op::DrawRect: {  // GRAPHICS/DrawRect.md
      DrawnRect r{FloatArg(0), FloatArg(1), FloatArg(2), FloatArg(3), {IntArg(4), IntArg(5), IntArg(6), IntArg(7)}};
      w.frame.rects.push_back(r);
      break;
    }
    case Op::GetScreenResolution:  // GRAPHICS/GetActualScreenResolution.md
      *OutArg(0) = w.screenWidth;
      *OutArg(1) = w.screenHeight;
      outValues_.push_back({0, w.screenWidth});
      outValues_.push_back({1, w.screenHeight});
      break;
    case Op::GetAspectRatio:  // GRAPHICS/GetAspectRatio.md
      SetFloatResult(w.aspect);
      break;
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
