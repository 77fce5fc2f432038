// The HUD (filled in with the fuel model).
#include "ui/hud.h"

void DrawHud() {}
void FuelBar() {}
void PostNotification(int32_t&, const char*) {}
void ReplaceNotification(int32_t&, const char*) {}
void ShowSubtitle(const char*, int32_t) {}
void ShowHelpText(const char*, bool) {}
