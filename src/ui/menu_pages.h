// The menu's pages.
#pragma once

// The menu's process-wide state to its initial value (title text, row tables).
void ResetMenu();
// Runs the main page's loop; returns when the player leaves the menu.
void MainMenuPage();
