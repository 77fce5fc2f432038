// Vehicle memory: the game's entity pool and four fields of its vehicle objects.
#pragma once

#include <cstdint>

#include "game/game_ops.h"

// Address of the game variable that holds the pool's address; null when the scan failed.
extern const uint8_t* entityPoolAddress;

// Scans the game's main module once, at load.
void LocateEntityPool();

float ReadVehicleFuelLevel(GameHandle vehicle);
void WriteVehicleFuelLevel(GameHandle vehicle, float level);
uint8_t ReadVehicleTankFlag(GameHandle vehicle);
// Of FuelState's vehicle.
float ReadEngineFactorA();
float ReadEngineFactorB();
