// The HUD: the fuel bar and help texts drawn every frame, and the four ways any
// part of the plug-in puts text on screen.
#include "ui/hud.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "config/settings.h"
#include "fuel/fuel_state.h"
#include "game/game_ops.h"

namespace {

constexpr const char* TextEntry = "STRING";  // one text component
// Ten text components, for a text longer than one component takes (the way the .NET
// script host's long notifications go in).
constexpr const char* LongTextEntry = "CELL_EMAIL_BCON";
constexpr size_t MostComponentBytes = 99;  // the game takes up to 99 characters of a component
constexpr size_t MostComponents = 10;
constexpr int32_t BackgroundAlpha = 120;
constexpr int32_t FillAlpha = 255;
constexpr float FillHeightShare = 0.6f;
// A help text is posted every frame while it is offered, and must go with the offer: a
// duration of -1 keeps it on screen for the game's standard time (about 3 to 7.5 s)
// after the last post, so it is posted for 1 ms, as the .NET script host's
// ShowHelpTextThisFrame does (END_TEXT_COMMAND_DISPLAY_HELP, citizenfx/natives
// HUD/EndTextCommandDisplayHelp.md; scripthookvdotnet issue 1023).
constexpr int32_t HelpThisFrameMs = 1;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The text in pieces of at most 99 bytes, each cut before a UTF-8 character's first
// byte and never inside a ~...~ token (a colour or input code the game reads whole
// from one component): a token open at byte 99 goes whole into the next piece. A run
// of 99 bytes that can't be cut so (all continuations, or one token longer than a
// piece) is cut where it must. A text that fits in one piece goes in as it is; a
// longer one is copied piece by piece into the set's own bytes, NUL-terminated.
// Nothing is allocated: help texts go in every frame. The set lives on the caller's
// stack until the text command closes.
struct TextPieces {
  std::array<const char*, MostComponents> starts;
  size_t count = 0;
  std::array<char, MostComponents*(MostComponentBytes + 1)> bytes;
};

void SplitText(const char* text, TextPieces& pieces) {
  const std::string_view all(text);
  if (all.size() <= MostComponentBytes) {
    pieces.starts[0] = text;
    pieces.count = 1;
    return;
  }
  size_t begin = 0;
  bool isTokenOpen = false;  // an odd number of tildes before begin
  char* out = pieces.bytes.data();
  do {
    size_t end = std::min(all.size(), begin + MostComponentBytes);
    if (end < all.size()) {
      bool isOpen = isTokenOpen;
      size_t opened = begin;  // the tilde that opened the token still open at end
      for (size_t i = begin; i < end; ++i) {
        if (all[i] != '~') continue;
        isOpen = !isOpen;
        if (isOpen) opened = i;
      }
      size_t cut = end;
      if (isOpen && opened > begin) cut = opened;
      while (cut > begin && IsContinuationByte(all[cut])) --cut;
      if (cut > begin) end = cut;
    }
    for (size_t i = begin; i < end; ++i) {
      if (all[i] == '~') isTokenOpen = !isTokenOpen;
    }
    std::memcpy(out, all.data() + begin, end - begin);
    out[end - begin] = '\0';
    pieces.starts[pieces.count++] = out;
    out += end - begin + 1;
    begin = end;
  } while (begin < all.size() && pieces.count < MostComponents);
}

const char* EntryFor(const TextPieces& pieces) { return pieces.count > 1 ? LongTextEntry : TextEntry; }

void AddTextPieces(const TextPieces& pieces) {
  for (size_t i = 0; i < pieces.count; ++i) AddTextComponentString(pieces.starts[i]);
}

}  // namespace

HudState Hud = {};

void DrawHud() {
  if (Config.isBarDisplayed != 0 && Fuel.fuelFraction >= 0.0f) FuelBar();
  if (Fuel.jerryCanHelpVisible) ShowHelpText(Config.jerryCanHelpText.c_str(), true);
  if (Fuel.refuelHelpVisible) ShowHelpText(Config.refuelHelpText.c_str(), false);
}

// Both rectangles start at barLeft and share their vertical centre; horizontal sizes
// are scaled by the aspect factor so the bar keeps its shape off 16:9.
void FuelBar() {
  const float a = Hud.aspectFactor;
  const float w = Config.barWidth;
  DrawRect(w * 0.5f * a + Config.barLeft, Config.barCentreY, a * w, Config.barHeight, 0, 0, 0, BackgroundAlpha);
  const float f = Fuel.fuelFraction * w;
  const bool low = Fuel.lowFuelLatch;
  DrawRect(f * 0.5f * a + Config.barLeft, Config.barCentreY, a * f, Config.barHeight * FillHeightShare,
           low ? Config.barCritR : Config.barNormR, low ? Config.barCritG : Config.barNormG,
           low ? Config.barCritB : Config.barNormB, FillAlpha);
}

// Each operation's text (the caller's, or the pieces' copy of it) stays alive until the
// operation that closes the text command has returned; a text longer than one component
// takes goes in as several.
void PostNotification(int32_t& slot, const char* text) {
  TextPieces pieces;
  SplitText(text, pieces);
  SetNotificationTextEntry(EntryFor(pieces));
  AddTextPieces(pieces);
  slot = DrawNotification(false, false);
}

void ReplaceNotification(int32_t& slot, const char* text) {
  if (slot != 0) RemoveNotification(slot);
  PostNotification(slot, text);
}

void RemoveNotificationIn(int32_t& slot) {
  if (slot == 0) return;
  RemoveNotification(slot);
  slot = 0;
}

void KeepNotification(int32_t& slot, KeptNote& kept, const char* text) {
  if (slot != 0 && slot == kept.handle && kept.text == text) return;
  ReplaceNotification(slot, text);
  kept.handle = slot;
  kept.text = text;
}

void ShowSubtitle(const char* text, int32_t durationMs) {
  TextPieces pieces;
  SplitText(text, pieces);
  BeginSubtitle(EntryFor(pieces));
  AddTextPieces(pieces);
  EndSubtitle(durationMs, true);
}

void ShowHelpText(const char* text, bool beep) {
  TextPieces pieces;
  SplitText(text, pieces);
  BeginHelpText(EntryFor(pieces));
  AddTextPieces(pieces);
  EndHelpText(0, false, beep, HelpThisFrameMs);
}
