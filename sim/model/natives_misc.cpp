// The SYSTEM and MISC answers: the game's own arithmetic. Each answer names its page
// in the game's documentation (citizenfx/natives).
#include "model/sim_math.h"
#include "model/game.h"

namespace sim {

void Game::ExecuteMisc(Op op) {
  switch (op) {
    case Op::VectorDistance: {  // SYSTEM/Vdist.md
      const Vec3 a{FloatArg(0), FloatArg(1), FloatArg(2)};
      const Vec3 b{FloatArg(3), FloatArg(4), FloatArg(5)};
      SetFloatResult(static_cast<float>(Distance(a, b)));
      break;
    }
    case Op::GetHashKey:  // MISC/GetHashKey.md
      SetIntResult(static_cast<int32_t>(JoaatLower(TextArg(0))));
      break;
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
