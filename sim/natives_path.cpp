// The PATHFIND answers: distances along the roads. Each answer names its page in the
// game's documentation (citizenfx/natives).
#include <cmath>

#include "host.h"
#include "sim_math.h"

namespace sim {

namespace {

// "This function returns the value 100000.0 over long distances, seems to be a
// failure mode result, potentially occurring when not all path nodes are loaded."
constexpr float NodesNotLoaded = 100000.0f;

// The game keeps the road nodes of the area around the player: a point farther than
// the radius in the plane has none loaded. A point that is not a number is on no road.
bool NodesLoadedAt(const World& w, Vec3 point) {
  if (w.roadNodesRadius <= 0.0f) return true;
  const Vec3 player = w.PlayerPosition();
  const double dx = static_cast<double>(point.x) - player.x;
  const double dy = static_cast<double>(point.y) - player.y;
  return std::sqrt(dx * dx + dy * dy) <= w.roadNodesRadius;
}

}  // namespace

void Host::ExecutePath(Op op) {
  const World& w = *world_;
  switch (op) {
    case Op::TravelDistanceBetweenPoints: {  // PATHFIND/CalculateTravelDistanceBetweenPoints.md
      const Vec3 a{FloatArg(0), FloatArg(1), FloatArg(2)};
      const Vec3 b{FloatArg(3), FloatArg(4), FloatArg(5)};
      if (!NodesLoadedAt(w, a) || !NodesLoadedAt(w, b)) {
        SetFloatResult(NodesNotLoaded);
        break;
      }
      const double detour = w.roadDetour ? w.roadDetour(b) : 0.0;
      SetFloatResult(static_cast<float>(Distance(a, b) * w.roadFactor + detour));
      break;
    }
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
