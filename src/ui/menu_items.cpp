// The value texts of menu rows, by kind.
#include "ui/menu_items.h"

#include "config/settings.h"

namespace {

constexpr const char* Special = "SPECIAL";

// E12 steps as two digits each (1.0, 1.2 ... 8.2), and the steps the menu shows.
constexpr const char* E12Digits[12] = {"10", "12", "15", "18", "22", "27", "33", "39", "47", "56", "68", "82"};
constexpr int32_t E12FirstStep = -12;  // 0.1
constexpr int32_t E12LastStep = 24;    // 100

// The text of value among choices for 0, 1, 2 ..., or "SPECIAL".
template <size_t N>
std::string Choice(int32_t value, const char* const (&choices)[N]) {
  if (value < 0 || static_cast<size_t>(value) >= N) return Special;
  return choices[value];
}

}  // namespace

// Written from the series' two digits and the power of ten, not from the float
// E12Scale gives: the same text on every build, and no floating-point formatting
// code in the plug-in. The menu's E12 rows range over these steps only.
std::string FormatE12Text(int32_t n) {
  if (n < E12FirstStep || n > E12LastStep) return Special;
  const int32_t q = n >= 0 ? n / 12 : -((11 - n) / 12);
  const char* const digits = E12Digits[static_cast<size_t>(n - q * 12)];
  std::string text;
  if (q >= 1) {
    text = digits;
    text.append(static_cast<size_t>(q - 1), '0');
  } else if (q == 0) {
    text = {digits[0], '.', digits[1]};
  } else {
    text = "0.";
    text.append(static_cast<size_t>(-q - 1), '0');
    text += digits;
  }
  if (q < 1 && text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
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
