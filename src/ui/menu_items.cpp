// The value texts of menu rows, by kind.
#include "ui/menu_items.h"

#include <charconv>

#include "config/settings.h"

namespace {

constexpr const char* Special = "SPECIAL";

// The text of value among choices for 0, 1, 2 ..., or "SPECIAL".
template <size_t N>
std::string Choice(int32_t value, const char* const (&choices)[N]) {
  if (value < 0 || static_cast<size_t>(value) >= N) return Special;
  return choices[value];
}

}  // namespace

std::string FormatE12Text(int32_t n) {
  // to_chars is correctly rounded on every build, unlike some C runtimes' printf.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(E12Scale(n)), std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return Special;
  std::string text(buffer, result.ptr);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string ItemValueText(const MenuItem& item) {
  const int32_t v = ItemValue(item);
  switch (item.kind) {
    case MenuKind::Plain:
      return std::to_string(v);
    case MenuKind::Bool:
      return Choice(v, {"[OFF]", "[ON]"});
    case MenuKind::FunctionKey:
      return "F" + std::to_string(v);
    case MenuKind::Blips:
      return Choice(v, {"[OFF]", "[ON]", "[AUTO]"});
    case MenuKind::E12:
      return FormatE12Text(v);
    case MenuKind::Minutes:
      return FormatE12Text(v) + "min";
    case MenuKind::Price:
      return FormatE12Text(v) + " $/l";
    case MenuKind::RefuelTrigger:
      return Choice(v, {"[AUTO]", "[ONCE]", "[HOLD]"});
    case MenuKind::TenSeconds:
      // Ten times the value in 64 bits: a hand-edited value cannot overflow.
      return v == 0 ? std::string("[OFF]") : std::to_string(static_cast<int64_t>(v) * 10) + "s";
    case MenuKind::Nothing:
      return {};
  }
  return Special;
}
