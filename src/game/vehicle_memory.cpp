// Vehicle memory: finds the vehicle fields' offsets and the entity pool by one scan of
// the game's code at the script's start, checks the offsets against the table of known
// builds and every vehicle's first values against what the game holds, turns vehicle
// handles into object addresses (the host's lookup, else the pool), and reads and
// writes the fields the fuel model needs.
#include "game/vehicle_memory.h"

#include <array>
#include <cmath>
#include <cstring>

#include "core/session_record.h"
#include "platform/host.h"
#include "platform/platform.h"

const uint8_t* entityPoolAddress = nullptr;
VehicleMemoryState VehicleMemory = {};

namespace {

HostEntityLookup hostLookup = nullptr;

// ---- The sequences of the game's code.
//
// Each carries a 32-bit displacement at a known place: the pool variable's, relative
// to the end of its instruction, or a field's offset in the vehicle object.

// The original edition up to 1.0.3717: mov r9, [rip + d32]; mov r8d, ecx; mov rax,
// [r9 + 8]. The .NET script host (scripthookvdotnet, source/core/NativeMemory.cs)
// looks for it before 1.0.3788.
constexpr uint8_t PoolBytes[] = {0x4C, 0x8B, 0x0D, 0, 0, 0, 0, 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};
constexpr char PoolMask[] = "xxx????xxxxxxx";
// From 1.0.3788, where the one above is gone: mov r8, [rip + d32]; cmp edx, [r8 + ..];
// jge ..; mov rax, [r8 + ..]. The same file since "fix(core): some feats not working in
// b3788" ("memory scan failures in b3788").
constexpr uint8_t Pool3788Bytes[] = {0x4C, 0x8B, 0x05, 0, 0, 0, 0, 0x41, 0x3B, 0x50, 0, 0x7D, 0, 0x49, 0x8B, 0x40};
constexpr char Pool3788Mask[] = "xxx????xxx?x?xxx";
constexpr size_t PoolDisplacementAt = 3;
constexpr size_t PoolInstructionEnd = 7;

// The original edition's fields, as the .NET script host and the manual-transmission
// project (ikt32/GTAVManualTransmission, Gears/Memory/VehicleExtensions.cpp) read them:
// je; xorps xmm1, xmm1; comiss xmm1, [rbx + fuel level]; jae; movss xmm0, [rbx + d32].
constexpr uint8_t FuelBytes[] = {0x74, 0x00, 0x0F, 0x57, 0xC9, 0x0F, 0x2F, 0x8B, 0, 0, 0, 0,
                                 0x73, 0x00, 0xF3, 0x0F, 0x10, 0x83, 0, 0, 0, 0};
constexpr char FuelMask[] = "x?xxxxxx????x?xxxx????";
// lea rcx, [rdi + next gear]; mov r8, rbx; movss [rsp + ..], xmm7 (ikt32): top gear
// 6 bytes on.
constexpr uint8_t GearsBytes[] = {0x48, 0x8D, 0x8F, 0, 0, 0, 0, 0x4C, 0x8B, 0xC3, 0xF3, 0x0F, 0x11, 0x7C, 0x24};
constexpr char GearsMask[] = "xxx????xxxxxxxx";
// The engine block's offset 0x24 bytes into mov rsi, r9; mov rdi, rcx; xorps xmm0,
// xmm0; movaps xmm7, xmm1; movaps xmm6, xmm2; je: the .NET script host's current
// sequence (next gear at the block, top gear 6 bytes on).
constexpr uint8_t EngineBytes[] = {0x49, 0x8B, 0xF1, 0x48, 0x8B, 0xF9, 0x0F, 0x57, 0xC0,
                                   0x0F, 0x28, 0xF9, 0x0F, 0x28, 0xF2, 0x74, 0x4C};
constexpr char EngineMask[] = "xxxxxxxxxxxxxxxxx";
// jbe; movaps xmm6, xmm0; movss xmm10, [rbx + RPM] (both projects): the throttle
// follows 0x10 bytes on.
constexpr uint8_t RpmBytes[] = {0x76, 0x03, 0x0F, 0x28, 0xF0, 0xF3, 0x44, 0x0F, 0x10, 0x93, 0, 0, 0, 0};
constexpr char RpmMask[] = "xxxxxxxxxx????";

// The newer edition's own, as the .NET host's fork for it reads them
// (Chiheb-Bacha/ScriptHookVDotNetEnhanced, source/core/NativeMemory.cs): cmp ax, ..;
// je ..; movss xmm0, [rsi + fuel level]; xorps xmm1, xmm1.
constexpr uint8_t NewerFuelBytes[] = {0x66, 0x83, 0xF8, 0, 0x74, 0, 0xF3, 0x0F, 0x10, 0x86, 0, 0, 0, 0, 0x0F, 0x57, 0xC9};
constexpr char NewerFuelMask[] = "xxx?x?xxxx????xxx";
// movss xmm9, [r15 + RPM]; mov rcx, r15.
constexpr uint8_t NewerRpmBytes[] = {0xF3, 0x45, 0x0F, 0x10, 0x8F, 0, 0, 0, 0, 0x4C, 0x89, 0xF9};
constexpr char NewerRpmMask[] = "xxxxx????xxx";
// test edi, edi; setne r8b; mov rcx, rsi; add rcx, engine block.
constexpr uint8_t NewerEngineBytes[] = {0x85, 0xFF, 0x41, 0x0F, 0x95, 0xC0, 0x48, 0x89, 0xF1, 0x48, 0x81, 0xC1};
constexpr char NewerEngineMask[] = "xxxxxxxxxxxx";

enum class Seq : size_t { Pool, Pool3788, Fuel, Gears, Engine, Rpm, NewerFuel, NewerRpm, NewerEngine, Count };
constexpr size_t SequenceCount = static_cast<size_t>(Seq::Count);

struct SequenceInfo {
  CodePattern pattern;
  size_t displacementAt;
  const char* name;  // as Tankora.log names it
};
constexpr std::array<SequenceInfo, SequenceCount> Sequences = {{
    {{PoolBytes, PoolMask}, PoolDisplacementAt, "pool instruction"},
    {{Pool3788Bytes, Pool3788Mask}, PoolDisplacementAt, "pool instruction of 1.0.3788"},
    {{FuelBytes, FuelMask}, 8, "fuel instruction"},
    {{GearsBytes, GearsMask}, 3, "gears instruction"},
    {{EngineBytes, EngineMask}, 0x24, "engine instruction"},
    {{RpmBytes, RpmMask}, 10, "RPM instruction"},
    {{NewerFuelBytes, NewerFuelMask}, 10, "newer edition's fuel instruction"},
    {{NewerRpmBytes, NewerRpmMask}, 5, "newer edition's RPM instruction"},
    {{NewerEngineBytes, NewerEngineMask}, 12, "newer edition's engine instruction"},
}};
static_assert(sizeof PoolMask - 1 == sizeof PoolBytes && sizeof Pool3788Mask - 1 == sizeof Pool3788Bytes &&
              sizeof FuelMask - 1 == sizeof FuelBytes && sizeof GearsMask - 1 == sizeof GearsBytes &&
              sizeof EngineMask - 1 == sizeof EngineBytes && sizeof RpmMask - 1 == sizeof RpmBytes &&
              sizeof NewerFuelMask - 1 == sizeof NewerFuelBytes && sizeof NewerRpmMask - 1 == sizeof NewerRpmBytes &&
              sizeof NewerEngineMask - 1 == sizeof NewerEngineBytes);
static_assert(SequenceCount <= MostCodePatterns);
// The patterns alone, in the same order, as the scan takes them.
constexpr std::array<CodePattern, SequenceCount> SequencePatterns = [] {
  std::array<CodePattern, SequenceCount> p = {};
  for (size_t i = 0; i < SequenceCount; ++i) p[i] = Sequences[i].pattern;
  return p;
}();

constexpr uint32_t TopGearFromNextGear = 6;
constexpr uint32_t ThrottleFromRpm = 0x10;
// A displacement outside this range cannot name a field of a vehicle object.
constexpr uint32_t LowestFieldOffset = 0x100;
constexpr uint32_t HighestFieldOffset = 0x2000;

// Each field's displacement as the scan found it, per sequence; set by LocateEntityPool.
struct CodeFinding {
  bool found = false;
  uint32_t displacement = 0;
};
std::array<CodeFinding, SequenceCount> codeFindings = {};

// ---- The pool.
constexpr size_t PoolItemsAt = 0;
constexpr size_t PoolSlotFlagsAt = 8;
constexpr size_t PoolCapacityAt = 16;
constexpr size_t PoolItemSizeAt = 20;
constexpr size_t ItemObjectAt = 8;
// A handle holds the slot index in its upper 24 bits, so no pool the game walks by
// handle has more slots; an item holds the object's address at 8, so it has at least
// 16 bytes, and the game's items are a few dozen.
constexpr uint32_t MostPoolSlots = 1u << 23;
constexpr int32_t FewestItemBytes = static_cast<int32_t>(ItemObjectAt + sizeof(uintptr_t));
constexpr int32_t MostItemBytes = 0x1000;

// ---- The public record, by the host's build number (two numbers per build up to
// 1.0.2699.0: Steam and not). Each row rests on the sources named beside it:
//   Menyoo: the trainer MAFINS/MenyooSP, Solution/source/Scripting/GTAvehicle.cpp
//     (FuelLevel_get, HighGear_get, CurrentRPM_get, Acceleration_get by build);
//   CitizenFX: the multiplayer framework citizenfx/fivem,
//     code/components/extra-natives-five/src/VehicleExtraNatives.cpp (its 1103 and
//     1290 constants);
//   ikt32: ikt32/GTAVManualTransmission, Gears/Memory/Offsets.hpp (a vehicle layout);
//   SHVDN: scripthookvdotnet/scripthookvdotnet, source/core/NativeMemory.cs;
//   SHVDN-E: Chiheb-Bacha/ScriptHookVDotNetEnhanced, source/core/NativeMemory.cs (its
//     field comments: fuel level 0x844, engine block 0x880, RPM 0x8C8; the throttle
//     0x10 past the RPM);
//   Classes: Yimura/GTAV-Classes, vehicle/CVehicle.hpp ("Fixed CVehicle for 3095":
//     top gear 0x886, the petrol tank's health at 0x834).
// 1032 has no row (Menyoo keeps 944's offsets up to 1103, ikt32 gives 1103's layout
// for 1032); 1.0.3028 (84) none either, as no source names its layout. Past 1.0.3788
// and 1.0.1013 of the newer edition the code's instructions decide alone.
constexpr std::array<VehicleFieldOffsets, 12> OffsetsByBuild = {{
    {0, 3, 0x758, 0x796, 0x7C4, 0x7D4},     // 335, 350: Menyoo
    {4, 25, 0x768, 0x7A6, 0x7D4, 0x7E4},    // 372 to 791: Menyoo
    {26, 27, 0x788, 0x7C6, 0x7F4, 0x804},   // 877: Menyoo
    {28, 29, 0x7A8, 0x7E6, 0x814, 0x824},   // 944: Menyoo
    {30, 31, 0x7A8, 0x7E6, 0x814, 0x824},   // 1011: Menyoo (no change from 944)
    {34, 35, 0x7B8, 0x7F6, 0x824, 0x834},   // 1103: Menyoo, CitizenFX and ikt32 agree
    {36, 37, 0x7D4, 0x816, 0x844, 0x854},   // 1180: Menyoo
    {38, 45, 0x7F4, 0x836, 0x864, 0x874},   // 1290 to 1493.1: Menyoo; CitizenFX agrees at 1290
    {46, 49, 0x834, 0x876, 0x8B4, 0x8C4},   // 1604: Menyoo; the .NET host's pattern bytes (fuel)
                                            // and a Rust framework's constants (gears, throttle) agree
    // 1737 to 2944: the fuel level alone, where SHVDN's 2019 sequence (its
    // displacement 34 08 00 00) and Classes' layout before 3095 agree; the rest from
    // the code.
    {50, 83, 0x834, 0, 0, 0},
    {85, 102, 0x844, 0x886, 0x8C8, 0x8D8},    // 3095 to 3788: SHVDN-E, Classes (top gear)
    {1001, 1010, 0x844, 0x886, 0x8C8, 0x8D8}, // newer edition 811.8 to 1013.33: SHVDN-E
}};
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < OffsetsByBuild.size(); ++i) {
    if (OffsetsByBuild[i].fromVersion > OffsetsByBuild[i].toVersion) return false;
    if (i > 0 && OffsetsByBuild[i - 1].toVersion >= OffsetsByBuild[i].fromVersion) return false;
  }
  return true;
}
static_assert(RowsInOrder());

// The builds by the host's number, as the copies of the host's header count them (the
// .NET script host's source/scripting_v3/GTA/GameVersion.cs, the manual-transmission
// project's Gears/Memory/Versions.h, a trainer fork's main.h): two numbers each
// (Steam, then not) up to 1.0.1868.1, then 1.0.1868.4 alone, pairs again up to
// 1.0.2699.0, then one number a build. They agree through 1.0.3717.0 (99).
constexpr std::array<const char*, 29> PairedBuilds = {
    "1.0.335.2",  "1.0.350.1",  "1.0.372.2",  "1.0.393.2",  "1.0.393.4",  "1.0.463.1",  "1.0.505.2",
    "1.0.573.1",  "1.0.617.1",  "1.0.678.1",  "1.0.757.2",  "1.0.757.4",  "1.0.791.2",  "1.0.877.1",
    "1.0.944.2",  "1.0.1011.1", "1.0.1032.1", "1.0.1103.2", "1.0.1180.2", "1.0.1290.1", "1.0.1365.1",
    "1.0.1493.0", "1.0.1493.1", "1.0.1604.0", "1.0.1604.1", "1.0.1737.0", "1.0.1737.6", "1.0.1868.0",
    "1.0.1868.1"};
constexpr int32_t EgsBuildNumber = 58;  // 1.0.1868.4, a single number
constexpr std::array<const char*, 9> LaterPairedBuilds = {"1.0.2060.0", "1.0.2060.1", "1.0.2189.0",
                                                          "1.0.2215.0", "1.0.2245.0", "1.0.2372.0",
                                                          "1.0.2545.0", "1.0.2612.1", "1.0.2628.2"};
constexpr int32_t FirstLaterPaired = EgsBuildNumber + 1;
constexpr int32_t Build2699 = FirstLaterPaired + 2 * static_cast<int32_t>(LaterPairedBuilds.size());  // 77, 78
constexpr int32_t FirstSingleBuild = Build2699 + 2;                                                  // 79
constexpr std::array<const char*, 21> SingleBuilds = {
    "1.0.2699.16", "1.0.2802.0", "1.0.2824.0", "1.0.2845.0", "1.0.2944.0", "1.0.3028.0", "1.0.3095.0",
    "1.0.3179.0",  "1.0.3258.0", "1.0.3274.0", "1.0.3323.0", "1.0.3337.0", "1.0.3351.0", "1.0.3407.0",
    "1.0.3411.0",  "1.0.3442.0", "1.0.3504.0", "1.0.3521.0", "1.0.3570.0", "1.0.3586.0", "1.0.3717.0"};
static_assert(FirstSingleBuild + static_cast<int32_t>(SingleBuilds.size()) - 1 == 99);
// Past 99 the copies part: the .NET host counts 3725 = 100, 3751 = 101, 3788 = 102;
// the trainer fork 3788 = 101. Its names are given as uncertain.
constexpr std::array<const char*, 3> PartedBuilds = {"1.0.3725.0", "1.0.3751.0", "1.0.3788.0"};
// The newer edition from 1001 (a trainer fork's main.h, itsjustcurtis/MenyooSP, and
// the record's other copies). Certain where the copies agree: one copy names 1004
// 1.0.812.9, and from 1007 on they part.
struct NewerBuild {
  const char* name;
  bool certain;
};
constexpr std::array<NewerBuild, 10> NewerBuilds = {{{"1.0.811.8", true},
                                                      {"1.0.812.8", true},
                                                      {"1.0.813.11", true},
                                                      {"1.0.814.9", false},
                                                      {"1.0.889.15", true},
                                                      {"1.0.889.19", true},
                                                      {"1.0.889.22", false},
                                                      {"1.0.1013.17", false},
                                                      {"1.0.1013.29", false},
                                                      {"1.0.1013.33", false}}};

// ---- What a vehicle's fields can hold.
//
// The fuel level is litres, 0 (an electric vehicle, an empty tank) up to the tank's
// volume; the petrol tank's health, a float of 1000.0 at spawn, lies 0x10 below it
// from 1604 on (Classes), and no tank holds 1000 L, so a level of 1000 or more is not
// a level.
constexpr float MostLitres = 1000.0f;
// A road vehicle has at least one gear (electric vehicles have exactly 1), and no
// gearbox more than 10 forward gears from 1604 on, 7 before (ikt32,
// VehicleExtensions.cpp: 11 gears with reverse from 1604).
constexpr uint8_t FewestGears = 1;
constexpr uint8_t MostGears = 10;
// The RPM runs from 0 to 1 and the throttle from -1 to 1. None of the three floats is
// ever a denormal: a 32-bit integer read as a float is one (123456 reads as 1.7e-40),
// while the game's own values are 0 or far above 1e-38.
bool IsGameFloat(float value) { return value == 0.0f || std::isnormal(value); }

// The four offsets lie in one block of the vehicle, in this order, less than 0x100
// bytes apart from the fuel level to the throttle: every row of the record does
// (0x7C to 0x94), and an offset onto another part of the object does not.
constexpr uint32_t MostFieldSpan = 0x100;

template <typename T>
T ReadAt(uintptr_t address) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

void EnterSafeMode(SafeModeReason reason) {
  if (VehicleMemory.safeMode == SafeModeReason::None) VehicleMemory.safeMode = reason;
}

uint32_t Offset(VehicleField field) { return VehicleMemory.fields[static_cast<size_t>(field)].offset; }

void SetCode(VehicleField field, Seq sequence, uint32_t offset) {
  FieldFinding& f = VehicleMemory.fields[static_cast<size_t>(field)];
  f.inCode = true;
  f.code = offset;
  f.sequence = Sequences[static_cast<size_t>(sequence)].name;
}

bool Found(Seq sequence, uint32_t* displacement) {
  const CodeFinding& f = codeFindings[static_cast<size_t>(sequence)];
  *displacement = f.displacement;
  return f.found;
}

// The fields from the sequences of the running edition. Where the original edition
// has both gears sequences, the .NET host's current one counts.
void FieldsFromCode(GameEdition edition) {
  uint32_t d = 0;
  if (edition == GameEdition::Newer) {
    if (Found(Seq::NewerFuel, &d)) SetCode(VehicleField::FuelLevel, Seq::NewerFuel, d);
    if (Found(Seq::NewerEngine, &d)) SetCode(VehicleField::TankFlag, Seq::NewerEngine, d + TopGearFromNextGear);
    if (Found(Seq::NewerRpm, &d)) {
      SetCode(VehicleField::EngineA, Seq::NewerRpm, d);
      SetCode(VehicleField::EngineB, Seq::NewerRpm, d + ThrottleFromRpm);
    }
    return;
  }
  if (Found(Seq::Fuel, &d)) SetCode(VehicleField::FuelLevel, Seq::Fuel, d);
  if (Found(Seq::Engine, &d)) {
    SetCode(VehicleField::TankFlag, Seq::Engine, d + TopGearFromNextGear);
  } else if (Found(Seq::Gears, &d)) {
    SetCode(VehicleField::TankFlag, Seq::Gears, d + TopGearFromNextGear);
  }
  if (Found(Seq::Rpm, &d)) {
    SetCode(VehicleField::EngineA, Seq::Rpm, d);
    SetCode(VehicleField::EngineB, Seq::Rpm, d + ThrottleFromRpm);
  }
}

bool LaidOutAsTheGameKeepsThem() {
  const uint32_t fuel = Offset(VehicleField::FuelLevel);
  const uint32_t gear = Offset(VehicleField::TankFlag);
  const uint32_t rpm = Offset(VehicleField::EngineA);
  const uint32_t throttle = Offset(VehicleField::EngineB);
  return fuel + sizeof(float) <= gear && gear < rpm && rpm + sizeof(float) <= throttle &&
         throttle - fuel < MostFieldSpan;
}

VehicleValues ReadValues(const uint8_t* object) {
  const auto at = reinterpret_cast<uintptr_t>(object);
  VehicleValues v;
  v.fuelLevel = ReadAt<float>(at + Offset(VehicleField::FuelLevel));
  v.topGear = ReadAt<uint8_t>(at + Offset(VehicleField::TankFlag));
  v.rpm = ReadAt<float>(at + Offset(VehicleField::EngineA));
  v.throttle = ReadAt<float>(at + Offset(VehicleField::EngineB));
  return v;
}

bool WasChecked(GameHandle vehicle) {
  for (GameHandle h : VehicleMemory.checkedVehicles)
    if (h == vehicle) return true;
  return false;
}

// A vehicle's first values: all four must be what the game could hold, or the offsets
// are not this build's and the load goes into safe mode.
bool CheckVehicle(GameHandle vehicle, const uint8_t* object) {
  if (WasChecked(vehicle)) return true;
  VehicleMemoryState& m = VehicleMemory;
  m.checkedVehicles[m.vehiclesChecked % CheckedVehicleSlots] = vehicle;
  m.vehiclesChecked += 1;
  const VehicleValues values = ReadValues(object);
  if (IsRecording()) RecordFirstValues(vehicle, values.fuelLevel, values.topGear, values.rpm, values.throttle);
  const uint8_t failed = ImplausibleFields(values);
  if (!m.checked) {
    m.checked = true;
    m.plausible = failed == 0;
    m.firstValues = values;
  }
  if (failed == 0) return true;
  if (!m.hasFailure) {
    m.hasFailure = true;
    m.failedVehicleNumber = m.vehiclesChecked;
    m.failedFields = failed;
    m.failedValues = values;
  }
  EnterSafeMode(SafeModeReason::Implausible);
  return false;
}

// The object whose fields may be used, or null (no object, or safe mode).
const uint8_t* UsableObject(GameHandle vehicle) {
  if (IsVehicleMemorySafeMode()) return nullptr;
  const uint8_t* object = LookupVehicleObject(vehicle);
  if (object == nullptr) return nullptr;
  return CheckVehicle(vehicle, object) ? object : nullptr;
}

template <typename T>
T ReadField(GameHandle vehicle, VehicleField field) {
  const uint8_t* object = UsableObject(vehicle);
  const T value = object == nullptr ? T{} : ReadAt<T>(reinterpret_cast<uintptr_t>(object) + Offset(field));
  if (IsRecording())
    RecordField(RecordTag::Read, vehicle, static_cast<uint8_t>(field), object != nullptr, &value, sizeof value);
  return value;
}

const uint8_t* PoolObject(GameHandle vehicle) {
  // 0 names no entity.
  if (entityPoolAddress == nullptr || vehicle == 0) return nullptr;
  // Read anew every time: the game may rebuild its pool.
  const uintptr_t pool = ReadAt<uintptr_t>(reinterpret_cast<uintptr_t>(entityPoolAddress));
  if (pool == 0) return nullptr;
  const int32_t index = vehicle >> 8;
  const int32_t generation = vehicle & 0xFF;
  if (index < 0) return nullptr;
  // The pool's own bounds, before any slot is read.
  const uint32_t capacity = ReadAt<uint32_t>(pool + PoolCapacityAt);
  const int32_t itemSize = ReadAt<int32_t>(pool + PoolItemSizeAt);
  if (capacity > MostPoolSlots || static_cast<uint32_t>(index) >= capacity) return nullptr;
  if (itemSize < FewestItemBytes || itemSize > MostItemBytes) return nullptr;
  const uintptr_t slotFlags = ReadAt<uintptr_t>(pool + PoolSlotFlagsAt);
  const uintptr_t items = ReadAt<uintptr_t>(pool + PoolItemsAt);
  if (slotFlags == 0 || items == 0) return nullptr;

  // Top bit set: a free slot. Otherwise the slot's generation, 0..127, so a handle
  // with a generation of 0x80 or more never matches.
  const int8_t flag = ReadAt<int8_t>(slotFlags + static_cast<uintptr_t>(index));
  if (flag < 0 || flag != generation) return nullptr;
  // Both bounded above, so the product fits: under 2^23 × 2^12.
  const uintptr_t item = items + static_cast<uintptr_t>(itemSize) * static_cast<uintptr_t>(index);
  return reinterpret_cast<const uint8_t*>(ReadAt<uintptr_t>(item + ItemObjectAt));
}

}  // namespace

GameEdition EditionOfVersion(int32_t version) {
  return version >= FirstNewerEditionVersion ? GameEdition::Newer : GameEdition::Original;
}

uint8_t ImplausibleFields(const VehicleValues& v) {
  uint8_t failed = 0;
  if (!IsGameFloat(v.fuelLevel) || !(v.fuelLevel >= 0.0f && v.fuelLevel < MostLitres))
    failed |= FieldBit(VehicleField::FuelLevel);
  if (v.topGear < FewestGears || v.topGear > MostGears) failed |= FieldBit(VehicleField::TankFlag);
  if (!IsGameFloat(v.rpm) || !(v.rpm >= 0.0f && v.rpm <= 1.0f)) failed |= FieldBit(VehicleField::EngineA);
  if (!IsGameFloat(v.throttle) || !(v.throttle >= -1.0f && v.throttle <= 1.0f))
    failed |= FieldBit(VehicleField::EngineB);
  return failed;
}

const CodePattern* VehicleCodeSequences(size_t* count) {
  *count = SequencePatterns.size();
  return SequencePatterns.data();
}

const uint8_t* FindPattern(const uint8_t* pattern, const char* mask) {
  const ModuleRange module = MainModuleRange();
  return FindPatternIn(module.base, module.size, pattern, mask);
}

void ResetVehicleMemory() {
  VehicleMemory = VehicleMemoryState{};
  entityPoolAddress = nullptr;
  hostLookup = nullptr;
  codeFindings = {};
}

// At the script's start, not in DllMain: the scan reads the whole of the game's module
// (tens of MiB), which under the loader lock would hold up every other module's load
// and thread start for as long, and the host's export is looked up here too. The script
// starts before the first game call that needs a vehicle field.
void LocateEntityPool() {
  ResetVehicleMemory();
  hostLookup = FindHostEntityLookup();
  VehicleMemory.hostLookupFound = hostLookup != nullptr;
  const ModuleRange module = MainModuleRange();
  size_t count = 0;
  const CodePattern* patterns = VehicleCodeSequences(&count);
  std::array<const uint8_t*, SequenceCount> found = {};
  FindPatternsIn(module.base, module.size, patterns, count, found.data());
  const uint8_t* end = module.base + module.size;
  for (size_t i = 0; i < SequenceCount; ++i) {
    // The engine sequence's displacement lies past its bytes: it must lie in the module.
    if (found[i] == nullptr || end - found[i] < static_cast<std::ptrdiff_t>(Sequences[i].displacementAt + 4)) continue;
    const uint32_t d = ReadAt<uint32_t>(reinterpret_cast<uintptr_t>(found[i] + Sequences[i].displacementAt));
    const bool isPool = i == static_cast<size_t>(Seq::Pool) || i == static_cast<size_t>(Seq::Pool3788);
    if (isPool) {
      if (entityPoolAddress != nullptr) continue;  // the older sequence counts where both are
      VehicleMemory.poolInstructionAt = static_cast<size_t>(found[i] - module.base);
      VehicleMemory.poolSequence = Sequences[i].name;
      const auto displacement = static_cast<int32_t>(d);
      entityPoolAddress = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(found[i]) + PoolInstructionEnd +
                                                           static_cast<uintptr_t>(static_cast<intptr_t>(displacement)));
      continue;
    }
    if (d < LowestFieldOffset || d > HighestFieldOffset) continue;
    codeFindings[i] = {true, d};
  }
}

void ResolveVehicleFields() {
  if (VehicleMemory.resolved) return;
  VehicleMemoryState& m = VehicleMemory;
  m.resolved = true;
  m.gameVersion = getGameVersion();
  if (IsRecording()) RecordGameVersion(m.gameVersion);
  m.edition = EditionOfVersion(m.gameVersion);
  FieldsFromCode(m.edition);
  const VehicleFieldOffsets* row = OffsetsForVersion(m.gameVersion);
  m.isRecordedBuild = row != nullptr;
  const uint32_t tableOffsets[VehicleFieldCount] = {
      row ? row->fuelLevel : 0, row ? row->tankFlag : 0, row ? row->engineFactorA : 0, row ? row->engineFactorB : 0};
  // The newer edition keeps its pool's address scrambled: a plain read of it is not
  // the pool, so only the host reaches its objects.
  if (hostLookup != nullptr) {
    m.lookup = EntityLookup::Host;
  } else if (m.edition == GameEdition::Newer) {
    EnterSafeMode(SafeModeReason::NoLookup);
  } else if (entityPoolAddress != nullptr) {
    m.lookup = EntityLookup::Pool;
  } else {
    EnterSafeMode(SafeModeReason::NoPool);
  }
  for (size_t i = 0; i < VehicleFieldCount; ++i) {
    FieldFinding& f = m.fields[i];
    f.inTable = tableOffsets[i] != 0;
    f.table = tableOffsets[i];
    if (f.inCode && f.inTable) {
      f.source = f.code == f.table ? FieldSource::Both : FieldSource::Disagree;
      f.offset = f.code;
    } else if (f.inCode) {
      f.source = FieldSource::Code;
      f.offset = f.code;
    } else if (f.inTable) {
      f.source = FieldSource::Table;
      f.offset = f.table;
    }
  }
  bool known = true;
  for (const FieldFinding& f : m.fields) {
    if (f.source == FieldSource::Disagree) EnterSafeMode(SafeModeReason::Disagree);
    known = known && f.source != FieldSource::None;
  }
  if (!known) EnterSafeMode(SafeModeReason::FieldUnknown);
  if (known && !LaidOutAsTheGameKeepsThem()) EnterSafeMode(SafeModeReason::Layout);
}

bool IsVehicleMemorySafeMode() {
  ResolveVehicleFields();
  return VehicleMemory.safeMode != SafeModeReason::None;
}

const uint8_t* LookupVehicleObject(GameHandle vehicle) {
  ResolveVehicleFields();
  if (vehicle == 0) return nullptr;
  switch (VehicleMemory.lookup) {
    case EntityLookup::Host:
      return hostLookup(vehicle);
    case EntityLookup::Pool:
      return PoolObject(vehicle);
    case EntityLookup::None:
      break;
  }
  return nullptr;
}

const VehicleFieldOffsets* OffsetsForVersion(int32_t version) {
  for (const VehicleFieldOffsets& row : OffsetsByBuild) {
    if (version >= row.fromVersion && version <= row.toVersion) return &row;
  }
  return nullptr;
}

BuildName BuildNameForVersion(int32_t version) {
  constexpr int32_t paired = static_cast<int32_t>(PairedBuilds.size()) * 2;
  if (version < 0) return {};
  if (version < paired) return {PairedBuilds[static_cast<size_t>(version / 2)], true};
  if (version == EgsBuildNumber) return {"1.0.1868.4", true};
  if (version < Build2699) return {LaterPairedBuilds[static_cast<size_t>((version - FirstLaterPaired) / 2)], true};
  if (version < FirstSingleBuild) return {"1.0.2699.0", true};
  const int32_t single = version - FirstSingleBuild;
  if (single < static_cast<int32_t>(SingleBuilds.size())) return {SingleBuilds[static_cast<size_t>(single)], true};
  const int32_t parted = single - static_cast<int32_t>(SingleBuilds.size());
  if (parted < static_cast<int32_t>(PartedBuilds.size())) return {PartedBuilds[static_cast<size_t>(parted)], false};
  const int32_t newer = version - FirstNewerEditionVersion;
  if (newer >= 0 && newer < static_cast<int32_t>(NewerBuilds.size())) {
    const NewerBuild& b = NewerBuilds[static_cast<size_t>(newer)];
    return {b.name, b.certain};
  }
  return {};
}

const char* VehicleFieldName(VehicleField field) {
  constexpr std::array<const char*, VehicleFieldCount> names = {"Fuel level", "Top gear", "RPM", "Throttle"};
  return names[static_cast<size_t>(field)];
}

float ReadVehicleFuelLevel(GameHandle vehicle) { return ReadField<float>(vehicle, VehicleField::FuelLevel); }

void WriteVehicleFuelLevel(GameHandle vehicle, float level) {
  const uint8_t* object = UsableObject(vehicle);
  if (IsRecording())
    RecordField(RecordTag::Write, vehicle, static_cast<uint8_t>(VehicleField::FuelLevel), object != nullptr, &level,
                sizeof level);
  if (object == nullptr) return;
  std::memcpy(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(object) + Offset(VehicleField::FuelLevel)), &level,
              sizeof level);
}

uint8_t ReadVehicleTankFlag(GameHandle vehicle) { return ReadField<uint8_t>(vehicle, VehicleField::TankFlag); }
float ReadEngineFactorA(GameHandle vehicle) { return ReadField<float>(vehicle, VehicleField::EngineA); }
float ReadEngineFactorB(GameHandle vehicle) { return ReadField<float>(vehicle, VehicleField::EngineB); }
