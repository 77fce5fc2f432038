// Vehicle memory: the game's entity pool and four fields of its vehicle objects.
//
// Each field's offset is read from the game's own code at load (the instruction that
// accesses it carries the offset as its displacement) and checked against a table of
// the builds the public record knows. When the two disagree, when neither knows a
// field, when the pool is not found, or when the first values read are not what the
// game could hold, the plug-in runs in safe mode for this load: no vehicle field is
// read or written in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game_ops.h"

// Address of the game variable that holds the pool's address; null when the scan failed.
// Set by LocateEntityPool at load, never changed afterwards.
extern const uint8_t* entityPoolAddress;

// The four fields, in this order everywhere.
enum class VehicleField : uint8_t { FuelLevel = 0, TankFlag = 1, EngineA = 2, EngineB = 3 };
inline constexpr size_t VehicleFieldCount = 4;

// Where a field's offset came from.
enum class FieldSource : uint8_t { None, Code, Table, Both, Disagree };

struct FieldFinding {
  bool inCode = false;
  bool inTable = false;
  uint32_t code = 0;   // the offset the game's code holds, when inCode
  uint32_t table = 0;  // the table's offset for the build, when inTable
  FieldSource source = FieldSource::None;
  uint32_t offset = 0;  // the offset used; meaningful for Code, Table and Both
};

enum class SafeModeReason : uint8_t { None, NoPool, FieldUnknown, Disagree, Implausible };

// What the load found; written by LocateEntityPool and the first field access.
struct VehicleMemoryState {
  size_t poolInstructionAt = 0;  // offset of the pool's instruction in the module, when found
  bool resolved = false;         // the table was consulted (first use after load)
  int32_t gameVersion = 0;       // the host's number, read on first use
  FieldFinding fields[VehicleFieldCount] = {};
  bool checked = false;  // the first values were tested
  bool plausible = false;
  // The first values, as read at the offsets used.
  float firstFuelLevel = 0.0f;
  uint8_t firstTopGear = 0;
  float firstRpm = 0.0f;
  float firstThrottle = 0.0f;
  SafeModeReason safeMode = SafeModeReason::None;
};
extern VehicleMemoryState VehicleMemory;

// Runs once, in the load-time set-up: scans the game's main module for the pool's
// load instruction and for the instructions that access the four fields, and forgets
// what an earlier load found.
void LocateEntityPool();

// Consults the table for the running build (once per load; later calls do nothing).
// Called by every field access and by the fuel tick.
void ResolveVehicleFields();
// True when no vehicle field may be read or written in memory in this load.
bool IsVehicleMemorySafeMode();

// First occurrence of pattern in [base, base + size); mask holds one character per
// pattern byte, 'x' = must match, '?' = any byte. Null when there is none.
const uint8_t* FindPatternIn(const uint8_t* base, size_t size, const uint8_t* pattern, const char* mask);
// FindPatternIn over the game's main module.
const uint8_t* FindPattern(const uint8_t* pattern, const char* mask);

// Address of the vehicle object behind a handle (slot index << 8 | generation), or
// null when the pool is unknown, the slot is free or reused, or it holds no object.
const uint8_t* LookupVehicleObject(GameHandle vehicle);

// One row of the table: the four offsets for a range of the host's build numbers.
struct VehicleFieldOffsets {
  int32_t fromVersion;  // first host number the row applies to
  int32_t toVersion;    // last one
  uint32_t fuelLevel;   // float, litres: the game's own fuel level
  uint32_t tankFlag;    // unsigned byte: the top gear
  uint32_t engineFactorA;  // float: the engine's RPM, 0 to 1
  uint32_t engineFactorB;  // float: the throttle, -1 to 1
};
// The row for a host number, or null when the table has none.
const VehicleFieldOffsets* OffsetsForVersion(int32_t version);
// The build a host number names ("1.0.1604.0"), or null past the numbers that name a
// build reliably.
const char* BuildNameForVersion(int32_t version);
// The field's name as Tankora.log shows it.
const char* VehicleFieldName(VehicleField field);

// Neutral results when the object cannot be reached or in safe mode: reads give 0,
// writes are dropped.
float ReadVehicleFuelLevel(GameHandle vehicle);
void WriteVehicleFuelLevel(GameHandle vehicle, float level);
uint8_t ReadVehicleTankFlag(GameHandle vehicle);
float ReadEngineFactorA(GameHandle vehicle);
float ReadEngineFactorB(GameHandle vehicle);
