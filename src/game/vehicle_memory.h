// Vehicle memory: the game's entity pool and four fields of its vehicle objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game_ops.h"

// Address of the game variable that holds the pool's address; null when the scan failed.
// Set by LocateEntityPool at load, never changed afterwards.
extern const uint8_t* entityPoolAddress;

// Runs once, in the load-time set-up: scans the game's main module for the pool's
// load instruction and forgets the game build read by an earlier load.
void LocateEntityPool();

// First occurrence of pattern in [base, base + size); mask holds one character per
// pattern byte, 'x' = must match, '?' = any byte. Null when there is none.
const uint8_t* FindPatternIn(const uint8_t* base, size_t size, const uint8_t* pattern, const char* mask);
// FindPatternIn over the game's main module.
const uint8_t* FindPattern(const uint8_t* pattern, const char* mask);

// Address of the vehicle object behind a handle (slot index << 8 | generation), or
// null when the pool is unknown, the slot is free or reused, or it holds no object.
const uint8_t* LookupVehicleObject(GameHandle vehicle);

// Offsets of the four fields in a vehicle object, by game build.
struct VehicleFieldOffsets {
  int32_t fromVersion;  // first build number the row applies to
  uint32_t fuelLevel;   // float, litres: the game's own fuel level
  uint32_t tankFlag;    // unsigned byte
  uint32_t engineFactorA;  // float
  uint32_t engineFactorB;  // float
};
// The row for a build number.
const VehicleFieldOffsets& OffsetsForVersion(int32_t version);

// Neutral results when the object cannot be reached: reads give 0, writes are dropped.
float ReadVehicleFuelLevel(GameHandle vehicle);
void WriteVehicleFuelLevel(GameHandle vehicle, float level);
uint8_t ReadVehicleTankFlag(GameHandle vehicle);
// Of FuelState's vehicle.
float ReadEngineFactorA();
float ReadEngineFactorB();
