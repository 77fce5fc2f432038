// The menu's five pages: their titles, row tables, description texts and reactions.
// Each page is run by the one page loop of ui/menu.cpp.
#include "ui/menu_pages.h"

#include <array>
#include <string>

#include "config/settings.h"
#include "core/loop.h"
#include "core/version.h"
#include "fuel/low_fuel.h"
#include "stations/station_table.h"
#include "ui/menu.h"

const std::array<MenuDescription, MenuDescriptionCount> MenuDescriptions = {{
    {"", "", "", "", ""},
    {"Enable/Disable the entire mod.", "", "", "", ""},
    {"Menu Key", "", "Choose the F-Key for opening the mod menu to avoid", "conflicts with other mods.", ""},
    {"Refuel condition", "", "[AUTO] Will automatically refuel if possible.",
     "[ONCE] Refueling starts after pressing input button once.", "[HOLD] Refueling only while holding input button."},
    {"Realistic refueling", "", "[ON] Vehicle must stop and it'll take some time.", "[OFF] Instant refuel", ""},
    {"Fuel consumption", "", "Time until tank capacity is consumed", "when consumption is at 100%.",
     "Visible at the bottom while menu is open."},
    {"GPS Route to closest gas station", "", "[OFF] Never show route.", "[ON] Show route when fuel is below 20%.", ""},
    {"Set visibility of gas station blips", "", "[OFF] Closest (If fuel is below 20%)", "[ON] All (Always)",
     "[AUTO] All (While using vehicle with fuel tank)"},
    {"Pay for fuel", "", "[OFF] (Price setting has no effect.)", "[ON] Refueling will cost money (Price below)", ""},
    {"Gas price (dollar/liter)", "", "", "", ""},
    {"Low fuel audio signal", "", "[OFF] No audio signal.", "[ON] Audio signal when fuel gets below 20%.", ""},
    {"Audio reminder", "", "[OFF] Low fuel audio doesn't repeat oneself.",
     "XXs Repeat audio signal after certain time interval.", ""},
    {"Low fuel notification", "", "[OFF] No notifcation.", "[ON] Notifcation when fuel gets below 20%. (once)", ""},
    {"Refuel when repairing vehicle", "", "[OFF] Refuel only at gas stations and with jerry can.",
     "[ON] Refuel at repair shop and using fix vehicle (trainer).", ""},
    {"This mod can share its fuel value so other mods can use it.", "",
     "[OFF] Fuel value isn't accessable for other mods.", "[ON] Decorator 'CokeInPossession' stores fuel level 0.0-1.0",
     ""},
    {"Toggle the fuel bar here or hold the menu key +150ms.", "", "The colors can be changed in DrelinTankora.ini", "",
     ""},
    {"Add a fuel station at current location.", "There's a maximum of 100 gas stations.", "",
     "(At least 30m distance to another station)", ""},
    {"Remove nearest gas station.", "(Within 30 meters only)", "", "", ""},
}};

namespace {

using K = MenuKind;
using S = Settings;

// A row that steps a setting over the setting's own range (config/settings.h). A field
// with no row there gives a range that IsValidTable refuses.
constexpr MenuItem Setting(const char* label, MenuKind kind, int32_t Settings::*setting, int32_t repeatRate,
                           int32_t descriptionIndex) {
  for (const IntSettingRow& row : IntSettingRows)
    if (row.field == setting) return {label, kind, setting, row.min, row.max, repeatRate, descriptionIndex};
  return {label, kind, setting, 1, 0, repeatRate, descriptionIndex};
}

// A row that runs an action on select (or opens a page): no value.
constexpr MenuItem Action(const char* label, int32_t descriptionIndex) {
  return {label, K::Nothing, nullptr, 0, 1, 1, descriptionIndex};
}

// The rows of the main page that open a sub-page.
enum MainRow : int32_t { MainMod = 0, MainBlips = 3, MainRealism = 4, MainLowFuel, MainFuelIndicator, MainStations };
enum StationsRow : int32_t { StationsCreate = 0, StationsRemove = 1 };
enum LowFuelRow : int32_t { LowFuelRoute = 0 };

constexpr std::array<MenuItem, 8> MainRows = {{
    Setting("Mod", K::Bool, &S::isActive, 5, 1),
    Setting("Menu Key", K::FunctionKey, &S::menuKey, 10, 2),
    Setting("Fuel Time", K::Minutes, &S::fuelTime, 10, 5),
    Setting("Blips on Map", K::Blips, &S::showBlips, 5, 7),
    Action("Realism", 0),
    Action("Low Fuel Behavior", 0),
    Action("Fuel Indicator", 0),
    Action("Fuel Stations", 0),
}};

constexpr std::array<MenuItem, 5> RealismRows = {{
    Setting("Refuel Input", K::RefuelTrigger, &S::refuelOnInput, 5, 3),
    Setting("Realistic Refuel", K::Bool, &S::realisticRefuel, 5, 4),
    Setting("Pay for Fuel", K::Bool, &S::payForFuel, 5, 8),
    Setting("Price of Fuel", K::Price, &S::gasPrice, 10, 9),
    Setting("Repair And Refuel", K::Bool, &S::repairAndRefuel, 5, 13),
}};

constexpr std::array<MenuItem, 4> LowFuelRows = {{
    Setting("Show Route", K::Bool, &S::showRoute, 5, 6),
    Setting("Audio Signal", K::Bool, &S::lowFuelAudio, 5, 10),
    Setting("Audio Interval", K::TenSeconds, &S::lowFuelAudioInterval, 5, 11),
    Setting("Text Notification", K::Bool, &S::lowFuelNote, 5, 12),
}};

constexpr std::array<MenuItem, 6> FuelIndicatorRows = {{
    Setting("Share Data", K::Bool, &S::isDataShared, 5, 14),
    Setting("Display Bar", K::Bool, &S::isBarDisplayed, 5, 15),
    Setting("Bar Pos X", K::Plain, &S::barX, 50, 0),
    Setting("Bar Pos Y", K::Plain, &S::barY, 50, 0),
    Setting("Bar Width", K::Plain, &S::barW, 50, 0),
    // The menu steps the height over half the file's range (0 to 100).
    {"Bar Height", K::Plain, &S::barH, 0, 50, 20, 0},
}};

constexpr std::array<MenuItem, 2> FuelStationsRows = {{
    Action("Create Here", 16),
    Action("Remove Nearest", 17),
}};

// Every table's size and rows within what the page loop relies on: 2 to 8 rows, a
// repeat rate of at least 1, a description entry that exists.
template <size_t N>
constexpr bool IsValidTable(const std::array<MenuItem, N>& rows) {
  if (N < 2 || N > 8) return false;
  for (const MenuItem& row : rows) {
    if (row.repeatRate < 1 || row.min > row.max) return false;
    if (row.descriptionIndex < 0 || row.descriptionIndex >= MenuDescriptionCount) return false;
  }
  return true;
}
static_assert(IsValidTable(MainRows) && IsValidTable(RealismRows) && IsValidTable(LowFuelRows) &&
              IsValidTable(FuelIndicatorRows) && IsValidTable(FuelStationsRows));
static_assert(MenuDescriptions.size() == 18);

// The selected row of every page, kept while the plug-in is loaded.
struct MenuSelection {
  int32_t main = 0;
  int32_t realism = 0;
  int32_t lowFuel = 0;
  int32_t fuelIndicator = 0;
  int32_t fuelStations = 0;
};
MenuSelection Selection = {};

const std::string MainTitle = std::string("Tankora ") + TankoraVersionText;

void MainChanged(int32_t row) {
  if (row == MainMod) SetActive(Config.isActive == 1);
  // While the plug-in is off the markers stay off; switching it on applies the mode.
  if (row == MainBlips && Config.isActive != 0) UpdateStationBlips();
}

void MainSelected(int32_t row) {
  switch (row) {
    case MainRealism: RealismPage(); break;
    case MainLowFuel: LowFuelPage(); break;
    case MainFuelIndicator: FuelIndicatorPage(); break;
    case MainStations: FuelStationsPage(); break;
    default: break;
  }
}

void LowFuelChanged(int32_t row) {
  const int32_t station = routeStation;
  if (row != LowFuelRoute || station < 0 || station >= StationCount) return;
  SetStationRoute(StationTable[static_cast<size_t>(station)], true, Config.showRoute == 1);
}

// Any row of the page moves or resizes the bar.
void FuelIndicatorChanged(int32_t) { UpdateBarGeometry(); }

void FuelStationsSelected(int32_t row) {
  if (row == StationsCreate) CreateStationHere();
  if (row == StationsRemove) RemoveNearestStation();
}

}  // namespace

void ResetMenu() {
  Selection = {};
  MenuScratch = 0;
}

void MainMenuPage() { RunMenuPage({MainTitle.c_str(), MainRows, &Selection.main, MainChanged, MainSelected}); }
void RealismPage() { RunMenuPage({"Realism", RealismRows, &Selection.realism, nullptr, nullptr}); }
void LowFuelPage() { RunMenuPage({"Low fuel", LowFuelRows, &Selection.lowFuel, LowFuelChanged, nullptr}); }
void FuelIndicatorPage() {
  RunMenuPage({"Fuel Indicator", FuelIndicatorRows, &Selection.fuelIndicator, FuelIndicatorChanged, nullptr});
}
void FuelStationsPage() {
  RunMenuPage({"Fuel stations", FuelStationsRows, &Selection.fuelStations, nullptr, FuelStationsSelected});
}
