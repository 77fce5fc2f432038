// Arithmetic the game model uses, written out so every build gives the same bits.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/world.h"

namespace sim {

// Wrap-safe "now has reached then" for tick counts.
inline bool Reached(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then) >= 0; }

// sin and cos of an angle in degrees from basic arithmetic only (no libm), so the
// Linux and Windows hosts agree to the last bit.
inline void SinCosDegrees(double degrees, double& s, double& c) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  // Quadrant and remainder in [-45, 45].
  int quadrant = static_cast<int>(std::floor((d + 45.0) / 90.0)) % 4;
  const double r = (d - 90.0 * std::floor((d + 45.0) / 90.0)) * (3.14159265358979323846 / 180.0);
  const double r2 = r * r;
  double sr = 0.0, cr = 0.0, term = r;
  for (int n = 1; n < 24; n += 2) {  // sine series
    sr += term;
    term *= -r2 / static_cast<double>((n + 1) * (n + 2));
  }
  term = 1.0;
  for (int n = 0; n < 24; n += 2) {  // cosine series
    cr += term;
    term *= -r2 / static_cast<double>((n + 1) * (n + 2));
  }
  switch (quadrant) {
    case 0: s = sr; c = cr; break;
    case 1: s = cr; c = -sr; break;
    case 2: s = -sr; c = -cr; break;
    default: s = -cr; c = sr; break;
  }
}

// The direction an entity faces: heading 0 is +y, 90 is -x.
inline Vec3 Forward(float heading) {
  double s = 0, c = 0;
  SinCosDegrees(heading, s, c);
  return {static_cast<float>(-s), static_cast<float>(c), 0.0f};
}

inline double Distance(const Vec3& a, const Vec3& b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  const double dz = static_cast<double>(a.z) - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace sim
