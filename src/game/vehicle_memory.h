// Vehicle memory: four fields of the game's vehicle objects.
//
// A vehicle's object is asked of the host (its getScriptHandleBaseAddress, looked up
// at run time, since older hosts lack it); only where the host lacks it is the game's
// entity pool walked, within the pool's own bounds. Each field's offset is read from
// the game's own code at load (the instruction that accesses it carries the offset as
// its displacement) and checked against a table of the builds the public record
// knows. When the two disagree, when neither knows a field, when no lookup reaches
// the objects, when the offsets are not laid out as the game keeps them, or when a
// vehicle's first values are not what the game could hold, the plug-in runs in safe
// mode for this load: no vehicle field is read or written in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/code_scan.h"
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
  const char* sequence = nullptr;  // the name of the code's sequence, when inCode
};

enum class SafeModeReason : uint8_t { None, NoPool, NoLookup, FieldUnknown, Disagree, Layout, Implausible };

// How vehicle handles become object addresses in this load.
enum class EntityLookup : uint8_t { None, Host, Pool };

// The game's two PC editions: the original one and the newer one, whose host numbers
// start at 1001.
enum class GameEdition : uint8_t { Original, Newer };
inline constexpr int32_t FirstNewerEditionVersion = 1001;
GameEdition EditionOfVersion(int32_t version);

// The values of one vehicle as read at the offsets used.
struct VehicleValues {
  float fuelLevel = 0.0f;
  uint8_t topGear = 0;
  float rpm = 0.0f;
  float throttle = 0.0f;
};
// Bits of the values that failed the check, one per VehicleField.
inline constexpr uint8_t FieldBit(VehicleField field) { return static_cast<uint8_t>(1u << static_cast<unsigned>(field)); }
// The fields whose values no vehicle of the game could hold (0 when all could).
uint8_t ImplausibleFields(const VehicleValues& values);

// Vehicles whose first values were checked; a handle seen again is not checked again.
inline constexpr size_t CheckedVehicleSlots = 32;

// What the load found; written by LocateEntityPool, the table's resolution and the
// first access to each vehicle.
struct VehicleMemoryState {
  bool hostLookupFound = false;     // the host exports getScriptHandleBaseAddress
  size_t poolInstructionAt = 0;     // offset of the pool's instruction in the module, when found
  const char* poolSequence = nullptr;  // which of the pool's sequences was found
  bool resolved = false;         // the table was consulted (first use after load)
  int32_t gameVersion = 0;       // the host's number, read on first use
  GameEdition edition = GameEdition::Original;
  bool isRecordedBuild = false;  // the table has a row for the build
  EntityLookup lookup = EntityLookup::None;
  FieldFinding fields[VehicleFieldCount] = {};
  // Every vehicle's first values are tested; the first vehicle's are kept, and those
  // of the first vehicle that failed.
  uint32_t vehiclesChecked = 0;
  GameHandle checkedVehicles[CheckedVehicleSlots] = {};
  bool checked = false;  // the first vehicle's values were tested
  bool plausible = false;  // ... and passed
  VehicleValues firstValues;
  bool hasFailure = false;
  uint32_t failedVehicleNumber = 0;  // counted from 1 in the order the vehicles were checked
  uint8_t failedFields = 0;          // FieldBit of each field that failed
  VehicleValues failedValues;
  SafeModeReason safeMode = SafeModeReason::None;
};
extern VehicleMemoryState VehicleMemory;

// Forgets what an earlier load found; in the load-time set-up.
void ResetVehicleMemory();
// Runs once a load, at the script's start: one scan of the game's main module for the
// pool's load instructions and for the instructions that access the four fields, and
// the host's entity lookup.
void LocateEntityPool();

// Consults the table for the running build (once per load; later calls do nothing).
// Called by every field access and by the fuel tick.
void ResolveVehicleFields();
// True when no vehicle field may be read or written in memory in this load.
bool IsVehicleMemorySafeMode();

// Every sequence LocateEntityPool looks for in its one pass (count of them in *count).
const CodePattern* VehicleCodeSequences(size_t* count);

// FindPatternIn over the game's main module.
const uint8_t* FindPattern(const uint8_t* pattern, const char* mask);

// Address of the vehicle object behind a handle, or null: through the host's lookup
// where this load uses it, else through the pool (null when the pool is unknown, the
// handle is outside it, the slot is free or reused, or it holds no object).
const uint8_t* LookupVehicleObject(GameHandle vehicle);

// One row of the table: the four offsets for a range of the host's build numbers; 0
// where the record gives no offset for a field.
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

// The build a host number names ("1.0.1604.0"); certain is false where the copies of
// the host's header name the number differently. name is null for a number none names.
struct BuildName {
  const char* name = nullptr;
  bool certain = false;
};
BuildName BuildNameForVersion(int32_t version);
// The field's name as Tankora.log shows it.
const char* VehicleFieldName(VehicleField field);

// Neutral results when the object cannot be reached or in safe mode: reads give 0,
// writes are dropped.
float ReadVehicleFuelLevel(GameHandle vehicle);
void WriteVehicleFuelLevel(GameHandle vehicle, float level);
uint8_t ReadVehicleTankFlag(GameHandle vehicle);
float ReadEngineFactorA(GameHandle vehicle);
float ReadEngineFactorB(GameHandle vehicle);
