// The HUD: fuel bar, help texts, and the four ways text reaches the screen.
#pragma once

#include <cstdint>

void DrawHud();
void FuelBar();
// slot: the caller's notification handle, 0 when empty; receives the new handle.
void PostNotification(int32_t& slot, const char* text);
void ReplaceNotification(int32_t& slot, const char* text);
void ShowSubtitle(const char* text, int32_t durationMs);
void ShowHelpText(const char* text, bool beep);
