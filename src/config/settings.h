// The settings record: every user setting, named after its key in the settings
// file, with the bar geometry and help texts derived from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct Settings {
  // GENERAL
  int32_t isActive;
  int32_t menuKey;   // n of the function key Fn
  int32_t fuelTime;  // E12 step of the minutes a full tank lasts at consumption 1.0
  int32_t showRoute;
  int32_t showBlips;  // a BlipMode
  int32_t realisticRefuel;
  int32_t refuelOnInput;  // 0 AUTO, 1 ONCE, 2 HOLD
  int32_t payForFuel;
  int32_t gasPrice;  // E12 step of dollars per litre
  int32_t lowFuelAudio;
  int32_t lowFuelAudioInterval;  // tens of seconds
  int32_t lowFuelNote;
  int32_t repairAndRefuel;
  int32_t recordSession;  // 1: keep the session record (core/session_record.h); read, never saved
  // BAR
  int32_t isBarDisplayed;
  int32_t isDataShared;
  int32_t barX;  // thousandths of the screen width
  int32_t barY;  // thousandths of the screen height
  int32_t barW;  // thousandths of the screen width
  int32_t barH;  // two-thousandths of the screen height
  int32_t barNormR, barNormG, barNormB;
  int32_t barCritR, barCritG, barCritB;
  // NOTIFICATIONS, as read (at most 63 bytes each)
  std::string noteFull;
  std::string noteRefuel;
  std::string noteRefuelInput1;
  std::string noteRefuelInput2;
  std::string noteCrit;
  std::string noteEmpty;
  std::string noteBlip;
  std::string noteJerryCan1;
  std::string noteJerryCan2;
  // Derived by LoadSettings and UpdateBarGeometry.
  std::string refuelHelpText;
  std::string jerryCanHelpText;
  float barLeft;     // screen fractions
  float barCentreY;
  float barWidth;
  float barHeight;
};

// The values of showBlips: which stations have a marker on the map. OFF: only the
// highlighted one; ON: every station, always; AUTO: every station while the player is in
// a vehicle with a tank, as the slow tick finds it.
enum BlipMode : int32_t { BlipsOff = 0, BlipsOn = 1, BlipsAuto = 2 };

// The one settings record. Written by the settings file, the menu and the menu key;
// reset to the defaults by the load-time set-up.
extern Settings Config;

inline constexpr const char* SectionGeneral = "GENERAL";
inline constexpr const char* SectionBar = "BAR";
inline constexpr const char* SectionNotifications = "NOTIFICATIONS";

// One numeric setting: where it lives in the file, its default and inclusive range,
// and whether SaveSettings writes it. A value outside the range is replaced by the
// default, never clamped.
struct IntSettingRow {
  const char* section;
  const char* key;
  int32_t Settings::*field;
  int32_t defaultValue;
  int32_t min;
  int32_t max;
  bool saved;
};

// In load and save order: GENERAL, then BAR (the saved keys first, then the colours).
inline constexpr std::array<IntSettingRow, 26> IntSettingRows = {{
    {SectionGeneral, "isActive", &Settings::isActive, 1, 0, 1, true},
    {SectionGeneral, "menuKey", &Settings::menuKey, 11, 1, 12, true},
    {SectionGeneral, "fuelTime", &Settings::fuelTime, 8, -3, 24, true},
    {SectionGeneral, "showRoute", &Settings::showRoute, 1, 0, 1, true},
    {SectionGeneral, "showBlips", &Settings::showBlips, 1, 0, 2, true},
    {SectionGeneral, "realisticRefuel", &Settings::realisticRefuel, 1, 0, 1, true},
    {SectionGeneral, "refuelOnInput", &Settings::refuelOnInput, 0, 0, 2, true},
    {SectionGeneral, "payForFuel", &Settings::payForFuel, 1, 0, 1, true},
    {SectionGeneral, "gasPrice", &Settings::gasPrice, 12, -12, 24, true},
    {SectionGeneral, "lowFuelAudio", &Settings::lowFuelAudio, 1, 0, 1, true},
    {SectionGeneral, "lowFuelAudioInterval", &Settings::lowFuelAudioInterval, 3, 0, 12, true},
    {SectionGeneral, "lowFuelNote", &Settings::lowFuelNote, 0, 0, 1, true},
    {SectionGeneral, "repairAndRefuel", &Settings::repairAndRefuel, 0, 0, 1, true},
    {SectionGeneral, "recordSession", &Settings::recordSession, 0, 0, 1, false},
    {SectionBar, "isBarDisplayed", &Settings::isBarDisplayed, 1, 0, 1, true},
    {SectionBar, "isDataShared", &Settings::isDataShared, 1, 0, 1, true},
    {SectionBar, "barX", &Settings::barX, 15, 0, 1000, true},
    {SectionBar, "barY", &Settings::barY, 990, 0, 1000, true},
    {SectionBar, "barW", &Settings::barW, 140, 0, 1000, true},
    {SectionBar, "barH", &Settings::barH, 28, 0, 100, true},
    {SectionBar, "barNormR", &Settings::barNormR, 200, 0, 255, false},
    {SectionBar, "barNormG", &Settings::barNormG, 100, 0, 255, false},
    {SectionBar, "barNormB", &Settings::barNormB, 10, 0, 255, false},
    {SectionBar, "barCritR", &Settings::barCritR, 230, 0, 255, false},
    {SectionBar, "barCritG", &Settings::barCritG, 20, 0, 255, false},
    {SectionBar, "barCritB", &Settings::barCritB, 20, 0, 255, false},
}};

// One text setting of NOTIFICATIONS; they are read, never written.
struct TextSettingRow {
  const char* key;
  std::string Settings::*field;
  const char* defaultValue;
};

// In load order.
inline constexpr std::array<TextSettingRow, 9> TextSettingRows = {{
    {"noteFull", &Settings::noteFull, "Refueled tank."},
    {"noteRefuel", &Settings::noteRefuel, "Refueling..."},
    {"noteRefuelInput1", &Settings::noteRefuelInput1, "Press"},
    {"noteRefuelInput2", &Settings::noteRefuelInput2, "to refuel."},
    {"noteCrit", &Settings::noteCrit, "Your fuel level is low!"},
    {"noteEmpty", &Settings::noteEmpty, "You ran out of fuel."},
    {"noteBlip", &Settings::noteBlip, "Gas Station"},
    {"noteJerryCan1", &Settings::noteJerryCan1, "Hold"},
    {"noteJerryCan2", &Settings::noteJerryCan2, "to refuel with jerry can."},
}};

// Every setting to its default, and the derived fields to match.
void ResetSettings();

// Recomputes the bar's screen fractions from barX, barY, barW and barH.
void UpdateBarGeometry();

// Recomposes the two help texts from their halves.
void ComposeHelpTexts();

// E12[n mod 12] x 10^(n div 12), division toward minus infinity, in single precision:
// the power of ten is |q| successive multiplications of 1.0 by 10.0 (or 0.1).
float E12Scale(int32_t n);
