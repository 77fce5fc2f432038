// The HUD: fuel bar, help texts, and the four ways text reaches the screen.
#pragma once

#include <cstdint>
#include <string>

struct HudState {
  // (16/9) / the screen's aspect ratio, refreshed by the slow tick: the fuel bar's
  // widths are scaled by it, so the bar keeps its shape off 16:9.
  float aspectFactor = 1.0f;
};
// Reset by the load-time set-up.
extern HudState Hud;

void DrawHud();
void FuelBar();
// slot: the caller's notification handle, 0 when empty; receives the new handle.
void PostNotification(int32_t& slot, const char* text);
void ReplaceNotification(int32_t& slot, const char* text);
// Removes the slot's notification, if it holds one, and empties the slot.
void RemoveNotificationIn(int32_t& slot);

// A note kept on screen through KeepNotification: the handle it was posted under and
// its text. An empty record (handle 0) keeps nothing.
struct KeptNote {
  int32_t handle = 0;
  std::string text;
};
// For a note asked for every tick: posts the text into the slot (replacing what it
// holds) only when the slot does not still show it, that is when the slot is empty,
// holds another note (removed or replaced since), or the text has changed. Every post
// is a new item that the game's feed slides in.
void KeepNotification(int32_t& slot, KeptNote& kept, const char* text);
void ShowSubtitle(const char* text, int32_t durationMs);
void ShowHelpText(const char* text, bool beep);
