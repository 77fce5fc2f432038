// The station table, its map markers and the station nearest to the player.
#pragma once

#include <cstdint>
#include <string>

// Name given to new gas-station map markers; LoadAll copies noteBlip into it.
extern std::string blipName;

void ResetStationTable();
// Switches the plug-in on (reloading the settings file) or off.
void SetActive(bool active);
// Index of an enabled station within radius metres of the player, or -1.
int32_t FindStationNear(int32_t radius);
