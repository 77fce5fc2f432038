// The value texts of menu rows.
#pragma once

#include <cstdint>
#include <string>

#include "ui/menu.h"

// The row's value as its kind shows it; "SPECIAL" for a value the kind has no text for.
std::string ItemValueText(const MenuItem& item);
// E12Scale(n) with six decimals, correctly rounded, then trailing zeros and a bare
// point removed: 0.56, 1, 6.8, 100.
std::string FormatE12Text(int32_t n);
