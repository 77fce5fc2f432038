// The PATHFIND answers: distances along the roads. Each answer names its page in the
// game's documentation (citizenfx/natives).
#include "host.h"
#include "sim_math.h"

namespace sim {

void Host::ExecutePath(Op op) {
  const World& w = *world_;
  switch (op) {
    case Op::TravelDistanceBetweenPoints: {  // PATHFIND/CalculateTravelDistanceBetweenPoints.md
      const Vec3 a{FloatArg(0), FloatArg(1), FloatArg(2)};
      const Vec3 b{FloatArg(3), FloatArg(4), FloatArg(5)};
      SetFloatResult(static_cast<float>(Distance(a, b) * w.roadFactor));
      break;
    }
    default:
      break;
  }
}

}  // namespace sim
