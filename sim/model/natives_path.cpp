// The PATHFIND answers: road nodes and distances along the roads. Each answer names its
// page in the game's documentation (citizenfx/natives).
#include <cmath>
#include <cstring>

#include "model/sim_math.h"
#include "model/game.h"

namespace sim {

namespace {

// "This function returns the value 100000.0 over long distances, seems to be a
// failure mode result, potentially occurring when not all path nodes are loaded."
constexpr float NodesNotLoaded = 100000.0f;

// The road node nearest a point. With a road grid the roads run along every line where
// x or y is a multiple of its spacing, and the node is the nearest point on one of them
// (at the point's height); without one every point lies on a road.
Vec3 NearestRoadNode(const World& w, Vec3 p) {
  if (!(w.roadGrid > 0.0f)) return p;
  const double g = w.roadGrid;
  const double onX = std::round(p.x / g) * g;
  const double onY = std::round(p.y / g) * g;
  if (std::fabs(p.x - onX) <= std::fabs(p.y - onY)) return {static_cast<float>(onX), p.y, p.z};
  return {p.x, static_cast<float>(onY), p.z};
}

// The game keeps the road nodes of the area around the player: a node farther than the
// radius in the plane is not loaded. A point that is not a number is on no road.
bool NodeLoaded(const World& w, Vec3 node) {
  if (w.roadNodesRadius <= 0.0f) return !std::isnan(node.x) && !std::isnan(node.y);
  const Vec3 player = w.PlayerPosition();
  const double dx = static_cast<double>(node.x) - player.x;
  const double dy = static_cast<double>(node.y) - player.y;
  return std::sqrt(dx * dx + dy * dy) <= w.roadNodesRadius;
}

}  // namespace

void Game::ExecutePath(Op op) {
  World& w = *world_;
  switch (op) {
    case Op::TravelDistanceBetweenPoints: {  // PATHFIND/CalculateTravelDistanceBetweenPoints.md
      // The road runs from the node nearest the first point to the node nearest the
      // second: the way off the road at either end is not in it, so off-road the answer
      // can be shorter than the straight line between the points.
      const Vec3 a = NearestRoadNode(w, {FloatArg(0), FloatArg(1), FloatArg(2)});
      const Vec3 b = NearestRoadNode(w, {FloatArg(3), FloatArg(4), FloatArg(5)});
      ++w.roadAnswers;
      if (!NodeLoaded(w, a) || !NodeLoaded(w, b)) {
        ++w.roadAnswersFailed;
        SetFloatResult(NodesNotLoaded);
        break;
      }
      const double detour = w.roadDetour ? w.roadDetour({FloatArg(3), FloatArg(4), FloatArg(5)}) : 0.0;
      SetFloatResult(static_cast<float>(Distance(a, b) * w.roadFactor + detour));
      break;
    }
    case Op::GetClosestVehicleNode: {  // PATHFIND/GetClosestVehicleNode.md
      // True with the node's position written as a vector (three floats in 8-byte
      // slots); false, the out-argument untouched, when no node is loaded there.
      const Vec3 node = NearestRoadNode(w, {FloatArg(0), FloatArg(1), FloatArg(2)});
      if (!NodeLoaded(w, node)) {
        SetIntResult(0);
        break;
      }
      auto* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(args_[3]));
      const float xyz[3] = {node.x, node.y, node.z};
      for (int i = 0; i < 3; ++i) std::memcpy(out + 8 * i, &xyz[i], sizeof xyz[i]);
      outVector_ = node;
      SetIntResult(1);
      break;
    }
    default:
      Unrouted(op);
      break;
  }
}

}  // namespace sim
