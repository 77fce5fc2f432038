// The HUD: the fuel bar and help texts drawn every frame, and the four ways any
// part of the plug-in puts text on screen.
#include "ui/hud.h"

#include <string>

#include "config/settings.h"
#include "fuel/fuel_state.h"
#include "game/game_ops.h"

namespace {

constexpr const char* TextEntry = "STRING";
constexpr int32_t BackgroundAlpha = 120;
constexpr int32_t FillAlpha = 255;
constexpr float FillHeightShare = 0.6f;

}  // namespace

void DrawHud() {
  if (Config.isBarDisplayed != 0 && Fuel.fuelFraction >= 0.0f) FuelBar();
  if (Fuel.jerryCanHelpVisible) ShowHelpText(Config.jerryCanHelpText.c_str(), true);
  if (Fuel.refuelHelpVisible) ShowHelpText(Config.refuelHelpText.c_str(), false);
}

// Both rectangles start at barLeft and share their vertical centre; horizontal sizes
// are scaled by the aspect factor so the bar keeps its shape off 16:9.
void FuelBar() {
  const float a = Fuel.aspectFactor;
  const float w = Config.barWidth;
  DrawRect(w * 0.5f * a + Config.barLeft, Config.barCentreY, a * w, Config.barHeight, 0, 0, 0, BackgroundAlpha);
  const float f = Fuel.fuelFraction * w;
  const bool low = Fuel.lowFuelLatch;
  DrawRect(f * 0.5f * a + Config.barLeft, Config.barCentreY, a * f, Config.barHeight * FillHeightShare,
           low ? Config.barCritR : Config.barNormR, low ? Config.barCritG : Config.barNormG,
           low ? Config.barCritB : Config.barNormB, FillAlpha);
}

// Each operation works on its own copy of the text, alive until the operation that
// closes the text command has returned.
void PostNotification(int32_t& slot, const char* text) {
  const std::string copy = text;
  SetNotificationTextEntry(TextEntry);
  AddTextComponentString(copy.c_str());
  slot = DrawNotification(false, false);
}

void ReplaceNotification(int32_t& slot, const char* text) {
  if (slot != 0) RemoveNotification(slot);
  PostNotification(slot, text);
}

void ShowSubtitle(const char* text, int32_t durationMs) {
  const std::string copy = text;
  BeginSubtitle(TextEntry);
  AddTextComponentString(copy.c_str());
  EndSubtitle(durationMs, true);
}

void ShowHelpText(const char* text, bool beep) {
  const std::string copy = text;
  BeginHelpText(TextEntry);
  AddTextComponentString(copy.c_str());
  EndHelpText(0, false, beep, -1);
}
