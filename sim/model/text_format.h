// Numbers, positions and texts as the timeline, the trace and the settings checker
// show them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/world.h"

namespace sim {

inline std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

inline std::string Pos(const Vec3& p) {
  return "(" + Fixed(p.x, 1) + ", " + Fixed(p.y, 1) + ", " + Fixed(p.z, 1) + ")";
}

// "0x0D7114C9", "0x8ABA6AF54B942B95": hashes and raw values as the trace and the
// refusals give them.
inline std::string Hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

inline std::string Hex64(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(v));
  return buf;
}

// "1 station", "0 stations", "2 stations".
inline std::string Counted(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "+5", "-60", "0".
inline std::string SignedText(int64_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

// The game takes any bytes. Valid UTF-8 stays as it is; a byte that is not part of
// a UTF-8 character, and a control character, is shown as \xNN.
std::string ReadableText(std::string_view text);

// Edits from a to b, letters compared without case: letters added, dropped or changed,
// and two neighbours swapped.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest to name (letter case aside) when it is a near miss: at most
// one edit (a letter added, dropped, changed, or two swapped) for a name of up to
// seven letters, two for a longer one. None when nothing is that near, or the name is
// one of them.
std::optional<std::string> NearestName(std::string_view name, const std::vector<std::string>& candidates);

// One JSON record on one line; bytes that are not UTF-8 in its texts are written as
// U+FFFD, so any text the plug-in hands over can be traced.
std::string JsonLine(const nlohmann::ordered_json& record);

// The shortest text that reads back as f, as a JSON number; NaN and the infinities as
// texts.
nlohmann::ordered_json FloatJson(float f);

}  // namespace sim
