// The value texts of menu rows.
#pragma once

#include <cstdint>
#include <string>

#include "ui/menu.h"

// The row's value as its kind shows it; "SPECIAL" for a value the kind has no text for.
// At most 15 bytes ("-21474836480s"), so that the text never needs the heap.
std::string ItemValueText(const MenuItem& item);
// E12Scale(n) as a decimal without trailing zeros or a bare point: 0.56, 1, 6.8, 100;
// "SPECIAL" outside the menu's steps -12 to 24 (0.1 to 100).
std::string FormatE12Text(int32_t n);
