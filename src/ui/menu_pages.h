// The menu's pages.
#pragma once

// The menu's process-wide state to its initial value: every page at row 0, the
// scratch integer at 0.
void ResetMenu();
// Runs the main page's loop; returns when the player leaves the menu.
void MainMenuPage();
void RealismPage();
void LowFuelPage();
void FuelIndicatorPage();
void FuelStationsPage();
