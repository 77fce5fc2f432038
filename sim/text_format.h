// Numbers and positions as the timeline shows them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "world.h"

namespace sim {

inline std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

inline std::string Pos(const Vec3& p) {
  return "(" + Fixed(p.x, 1) + ", " + Fixed(p.y, 1) + ", " + Fixed(p.z, 1) + ")";
}

// "+5", "-60", "0".
inline std::string SignedText(int64_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

}  // namespace sim
