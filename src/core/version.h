// The plug-in's version: the one place it is written. The menu title and the
// release package both take it from here.
#pragma once

#define TANKORA_VERSION_NUMBER "1.0"

inline constexpr const char* TankoraVersionText = "v" TANKORA_VERSION_NUMBER;
