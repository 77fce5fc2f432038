// Conversions of numbers that come from the game or the settings file, which may be
// anything: never undefined behaviour, never a wrapped result.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncates toward zero to a 32-bit signed integer, saturating at the bounds; NaN gives 0.
inline int32_t SaturatingTruncate(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is exact in single precision; every float below it truncates into range.
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Clamps a 64-bit value into the 32-bit signed range.
inline int32_t SaturateToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
