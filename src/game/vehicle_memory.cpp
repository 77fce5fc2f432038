// Vehicle memory: finds the game's entity pool and the vehicle fields' offsets by
// pattern scans at load, checks the offsets against the table of known builds and the
// first values against what the game holds, turns vehicle handles into object
// addresses, and reads and writes the fields the fuel model needs.
#include "game/vehicle_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"

const uint8_t* entityPoolAddress = nullptr;
VehicleMemoryState VehicleMemory = {};

namespace {

// The instruction that loads the pool's address (mov r9, [rip + d32]) and the
// instructions after it; the displacement is relative to the end of the first one.
constexpr std::array<uint8_t, 14> PoolPattern = {0x4C, 0x8B, 0x0D, 0x00, 0x00, 0x00, 0x00,
                                                 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};
constexpr char PoolMask[] = "xxx????xxxxxxx";
static_assert(sizeof PoolMask - 1 == PoolPattern.size());
constexpr size_t DisplacementAt = 3;
constexpr size_t InstructionEnd = 7;

// The pool structure and its items.
constexpr size_t PoolItemsAt = 0;
constexpr size_t PoolSlotFlagsAt = 8;
constexpr size_t PoolItemSizeAt = 20;
constexpr size_t ItemObjectAt = 8;

// The instructions that access the fields, as the .NET script host
// (scripthookvdotnet, source/core/NativeMemory.cs) and the manual-transmission
// project (ikt32/GTAVManualTransmission, Gears/Memory/VehicleExtensions.cpp) find
// them; each match holds the field's 32-bit displacement, and the fields are at fixed
// distances from it.
struct FieldSequence {
  const uint8_t* pattern;
  const char* mask;
  size_t displacementAt;
};

// je; xorps xmm1, xmm1; comiss xmm1, [rbx + fuel level]; jae; movss xmm0, [rbx + d32]
constexpr uint8_t FuelPattern[] = {0x74, 0x00, 0x0F, 0x57, 0xC9, 0x0F, 0x2F, 0x8B, 0, 0, 0, 0,
                                   0x73, 0x00, 0xF3, 0x0F, 0x10, 0x83, 0, 0, 0, 0};
constexpr char FuelMask[] = "x?xxxxxx????x?xxxx????";
// lea rcx, [rdi + gears]; mov r8, rbx; movss [rsp + ...], xmm7. Next gear at the
// displacement, top gear 6 bytes on.
constexpr uint8_t GearsPattern[] = {0x48, 0x8D, 0x8F, 0, 0, 0, 0, 0x4C, 0x8B, 0xC3, 0xF3, 0x0F, 0x11, 0x7C, 0x24};
constexpr char GearsMask[] = "xxx????xxxxxxxx";
// jbe; movaps xmm6, xmm0; movss xmm10, [rbx + RPM]. The throttle follows 0x10 bytes on.
constexpr uint8_t RpmPattern[] = {0x76, 0x03, 0x0F, 0x28, 0xF0, 0xF3, 0x44, 0x0F, 0x10, 0x93, 0, 0, 0, 0};
constexpr char RpmMask[] = "xxxxxxxxxx????";
static_assert(sizeof FuelMask - 1 == sizeof FuelPattern && sizeof GearsMask - 1 == sizeof GearsPattern &&
              sizeof RpmMask - 1 == sizeof RpmPattern);

constexpr FieldSequence FuelSequence = {FuelPattern, FuelMask, 8};
constexpr FieldSequence GearsSequence = {GearsPattern, GearsMask, 3};
constexpr FieldSequence RpmSequence = {RpmPattern, RpmMask, 10};
constexpr uint32_t TopGearFromGears = 6;
constexpr uint32_t ThrottleFromRpm = 0x10;
// A displacement outside this range cannot name a field of a vehicle object.
constexpr uint32_t LowestFieldOffset = 0x100;
constexpr uint32_t HighestFieldOffset = 0x2000;

// The public record, by the host's build number (two numbers per build: Steam and
// not). Each row rests on the sources named beside it:
//   Menyoo: the trainer MAFINS/MenyooSP, Solution/source/Scripting/GTAvehicle.cpp
//     (FuelLevel_get, HighGear_get, CurrentRPM_get, Acceleration_get by build);
//   CitizenFX: the multiplayer framework citizenfx/fivem,
//     code/components/extra-natives-five/src/VehicleExtraNatives.cpp (its 1103 and
//     1290 constants);
//   ikt32: ikt32/GTAVManualTransmission, Gears/Memory/Offsets.hpp (a vehicle layout).
// Rows end where the record stops: 1032 has none (Menyoo keeps 944's offsets up to
// 1103, ikt32 gives 1103's layout for 1032), and none is kept past 1604.1, where the
// fields moved again and the host's numbering of recent builds is unreliable: there
// the code's own instructions decide.
constexpr std::array<VehicleFieldOffsets, 9> OffsetsByBuild = {{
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
}};
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < OffsetsByBuild.size(); ++i) {
    if (OffsetsByBuild[i].fromVersion > OffsetsByBuild[i].toVersion) return false;
    if (i > 0 && OffsetsByBuild[i - 1].toVersion >= OffsetsByBuild[i].fromVersion) return false;
  }
  return true;
}
static_assert(RowsInOrder());

// Builds by the host's number: two numbers each (Steam, then not) up to 1868.1, then
// 1868.4 alone, then pairs again. Past 2189 the published copies of the host's
// header number the builds differently, so no name is given.
constexpr std::array<const char*, 29> PairedBuilds = {
    "1.0.335.2",  "1.0.350.1",  "1.0.372.2",  "1.0.393.2",  "1.0.393.4",  "1.0.463.1",  "1.0.505.2",
    "1.0.573.1",  "1.0.617.1",  "1.0.678.1",  "1.0.757.2",  "1.0.757.4",  "1.0.791.2",  "1.0.877.1",
    "1.0.944.2",  "1.0.1011.1", "1.0.1032.1", "1.0.1103.2", "1.0.1180.2", "1.0.1290.1", "1.0.1365.1",
    "1.0.1493.0", "1.0.1493.1", "1.0.1604.0", "1.0.1604.1", "1.0.1737.0", "1.0.1737.6", "1.0.1868.0",
    "1.0.1868.1"};
constexpr std::array<const char*, 3> LaterPairedBuilds = {"1.0.2060.0", "1.0.2060.1", "1.0.2189.0"};
constexpr int32_t EgsBuildNumber = 58;  // 1.0.1868.4, a single number

// The game's values a vehicle can hold: no tank is larger, no gearbox has more than 10
// forward gears (from 1604; 7 before), the RPM runs from 0 to 1 and the throttle from
// -1 to 1.
constexpr float MostLitres = 1000.0f;
constexpr uint8_t MostGears = 10;

template <typename T>
T ReadAt(uintptr_t address) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

// The displacement of a sequence's first match, if it lies in the range of a field.
bool ScanField(const ModuleRange& module, const FieldSequence& sequence, uint32_t* displacement) {
  const uint8_t* m = FindPatternIn(module.base, module.size, sequence.pattern, sequence.mask);
  if (m == nullptr) return false;
  // Every sequence ends with or after its displacement, so the four bytes are inside
  // the match.
  const uint32_t d = ReadAt<uint32_t>(reinterpret_cast<uintptr_t>(m + sequence.displacementAt));
  if (d < LowestFieldOffset || d > HighestFieldOffset) return false;
  *displacement = d;
  return true;
}

void SetCode(VehicleField field, uint32_t offset) {
  FieldFinding& f = VehicleMemory.fields[static_cast<size_t>(field)];
  f.inCode = true;
  f.code = offset;
}

void LocateFields(const ModuleRange& module) {
  uint32_t d = 0;
  if (ScanField(module, FuelSequence, &d)) SetCode(VehicleField::FuelLevel, d);
  if (ScanField(module, GearsSequence, &d)) SetCode(VehicleField::TankFlag, d + TopGearFromGears);
  if (ScanField(module, RpmSequence, &d)) {
    SetCode(VehicleField::EngineA, d);
    SetCode(VehicleField::EngineB, d + ThrottleFromRpm);
  }
}

void EnterSafeMode(SafeModeReason reason) {
  if (VehicleMemory.safeMode == SafeModeReason::None) VehicleMemory.safeMode = reason;
}

uint32_t Offset(VehicleField field) { return VehicleMemory.fields[static_cast<size_t>(field)].offset; }

// The first values of this load, read from the first vehicle object reached: all four
// must be what the game could hold, or the offsets are not this build's.
bool ValuesPlausible(const uint8_t* object) {
  const auto at = reinterpret_cast<uintptr_t>(object);
  const float level = VehicleMemory.firstFuelLevel = ReadAt<float>(at + Offset(VehicleField::FuelLevel));
  const uint8_t gears = VehicleMemory.firstTopGear = ReadAt<uint8_t>(at + Offset(VehicleField::TankFlag));
  const float rpm = VehicleMemory.firstRpm = ReadAt<float>(at + Offset(VehicleField::EngineA));
  const float throttle = VehicleMemory.firstThrottle = ReadAt<float>(at + Offset(VehicleField::EngineB));
  return level >= 0.0f && level <= MostLitres && gears <= MostGears && rpm >= 0.0f && rpm <= 1.0f &&
         throttle >= -1.0f && throttle <= 1.0f;
}

// The object whose fields may be used, or null (no object, or safe mode).
const uint8_t* UsableObject(GameHandle vehicle) {
  if (IsVehicleMemorySafeMode()) return nullptr;
  const uint8_t* object = LookupVehicleObject(vehicle);
  if (object == nullptr) return nullptr;
  if (!VehicleMemory.checked) {
    VehicleMemory.checked = true;
    VehicleMemory.plausible = ValuesPlausible(object);
    if (!VehicleMemory.plausible) {
      EnterSafeMode(SafeModeReason::Implausible);
      return nullptr;
    }
  }
  return object;
}

template <typename T>
T ReadField(GameHandle vehicle, VehicleField field) {
  const uint8_t* object = UsableObject(vehicle);
  if (object == nullptr) return T{};
  return ReadAt<T>(reinterpret_cast<uintptr_t>(object) + Offset(field));
}

}  // namespace

const uint8_t* FindPatternIn(const uint8_t* base, size_t size, const uint8_t* pattern, const char* mask) {
  const size_t n = std::strlen(mask);
  if (base == nullptr || n == 0 || size < n) return nullptr;
  // Code is read in blocks of start positions; a block is tried position by position
  // only when one of its positions holds the pattern's two rarest fixed bytes (counted
  // over the code's first bytes) at their places. In x86 code 0x4C, a REX prefix,
  // stands every few dozen bytes, a ModRM byte like 0x0D far less often, and both
  // together almost never: the test of a block is a plain loop the compiler turns into
  // vector compares. The loop reads two bytes a position and cannot keep up with
  // memory on its own: each block asks for the lines 4 KiB ahead (a hint, never a
  // read, and never past the module's end), which brings it to the speed of reading
  // the memory. Blocks and positions go in order, so the first occurrence is the one
  // found.
  constexpr size_t SampleBytes = 64 * 1024;
  constexpr size_t BlockStarts = 512;
  constexpr size_t PrefetchAhead = 4096;
  constexpr size_t CacheLine = 64;
  std::array<uint32_t, 256> counts = {};
  for (size_t i = 0; i < std::min(size, SampleBytes); ++i) ++counts[base[i]];
  size_t rarest = n;
  size_t second = n;
  for (size_t i = 0; i < n; ++i) {
    if (mask[i] == '?') continue;
    if (rarest == n || counts[pattern[i]] < counts[pattern[rarest]]) {
      second = rarest;
      rarest = i;
    } else if (second == n || counts[pattern[i]] < counts[pattern[second]]) {
      second = i;
    }
  }
  if (rarest == n) return base;  // every byte masked: a match at the start
  if (second == n) second = rarest;
  const auto matchesAt = [&](const uint8_t* start) {
    for (size_t i = 0; i < n; ++i)
      if (mask[i] != '?' && start[i] != pattern[i]) return false;
    return true;
  };
  const uint8_t first = pattern[rarest];
  const uint8_t other = pattern[second];
  const size_t starts = size - n + 1;
  for (size_t block = 0; block < starts; block += BlockStarts) {
    const size_t count = std::min(BlockStarts, starts - block);
    const uint8_t* at = base + block;
    if (count == BlockStarts) {
      if (size - block >= PrefetchAhead + BlockStarts)
        for (size_t line = 0; line < BlockStarts; line += CacheLine) __builtin_prefetch(at + PrefetchAhead + line);
      // Zero where both bytes stand at a position.
      uint8_t lowest = 0xFF;
      for (size_t j = 0; j < BlockStarts; ++j)
        lowest = std::min(lowest, static_cast<uint8_t>((at[rarest + j] ^ first) | (at[second + j] ^ other)));
      if (lowest != 0) continue;
    }
    for (size_t j = 0; j < count; ++j)
      if (matchesAt(at + j)) return at + j;
  }
  return nullptr;
}

const uint8_t* FindPattern(const uint8_t* pattern, const char* mask) {
  const ModuleRange module = MainModuleRange();
  return FindPatternIn(module.base, module.size, pattern, mask);
}

void LocateEntityPool() {
  VehicleMemory = VehicleMemoryState{};
  entityPoolAddress = nullptr;
  const ModuleRange module = MainModuleRange();
  LocateFields(module);
  const uint8_t* m = FindPatternIn(module.base, module.size, PoolPattern.data(), PoolMask);
  if (m == nullptr) return;
  VehicleMemory.poolInstructionAt = static_cast<size_t>(m - module.base);
  const int32_t displacement = ReadAt<int32_t>(reinterpret_cast<uintptr_t>(m + DisplacementAt));
  entityPoolAddress = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(m) + InstructionEnd +
                                                       static_cast<uintptr_t>(static_cast<intptr_t>(displacement)));
}

void ResolveVehicleFields() {
  if (VehicleMemory.resolved) return;
  VehicleMemory.resolved = true;
  VehicleMemory.gameVersion = getGameVersion();
  const VehicleFieldOffsets* row = OffsetsForVersion(VehicleMemory.gameVersion);
  const uint32_t tableOffsets[VehicleFieldCount] = {
      row ? row->fuelLevel : 0, row ? row->tankFlag : 0, row ? row->engineFactorA : 0, row ? row->engineFactorB : 0};
  if (entityPoolAddress == nullptr) EnterSafeMode(SafeModeReason::NoPool);
  for (size_t i = 0; i < VehicleFieldCount; ++i) {
    FieldFinding& f = VehicleMemory.fields[i];
    f.inTable = row != nullptr;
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
  for (const FieldFinding& f : VehicleMemory.fields) {
    if (f.source == FieldSource::Disagree) EnterSafeMode(SafeModeReason::Disagree);
  }
  for (const FieldFinding& f : VehicleMemory.fields) {
    if (f.source == FieldSource::None) EnterSafeMode(SafeModeReason::FieldUnknown);
  }
}

bool IsVehicleMemorySafeMode() {
  ResolveVehicleFields();
  return VehicleMemory.safeMode != SafeModeReason::None;
}

const uint8_t* LookupVehicleObject(GameHandle vehicle) {
  // 0 names no entity.
  if (entityPoolAddress == nullptr || vehicle == 0) return nullptr;
  // Read anew every time: the game may rebuild its pool.
  const uintptr_t pool = ReadAt<uintptr_t>(reinterpret_cast<uintptr_t>(entityPoolAddress));
  if (pool == 0) return nullptr;
  const int32_t index = vehicle >> 8;
  const int32_t generation = vehicle & 0xFF;
  if (index < 0) return nullptr;

  const uintptr_t slotFlags = ReadAt<uintptr_t>(pool + PoolSlotFlagsAt);
  // Top bit set: a free slot. Otherwise the slot's generation, 0..127, so a handle
  // with a generation of 0x80 or more never matches.
  const int8_t flag = ReadAt<int8_t>(slotFlags + static_cast<uintptr_t>(index));
  if (flag < 0 || flag != generation) return nullptr;

  const uintptr_t items = ReadAt<uintptr_t>(pool + PoolItemsAt);
  const int32_t itemSize = ReadAt<int32_t>(pool + PoolItemSizeAt);
  // The game's own arithmetic: a signed 32-bit product (wrapping, without overflow).
  const int32_t itemOffset =
      static_cast<int32_t>(static_cast<uint32_t>(itemSize) * static_cast<uint32_t>(index));
  const uintptr_t item = items + static_cast<uintptr_t>(static_cast<intptr_t>(itemOffset));
  return reinterpret_cast<const uint8_t*>(ReadAt<uintptr_t>(item + ItemObjectAt));
}

const VehicleFieldOffsets* OffsetsForVersion(int32_t version) {
  for (const VehicleFieldOffsets& row : OffsetsByBuild) {
    if (version >= row.fromVersion && version <= row.toVersion) return &row;
  }
  return nullptr;
}

const char* BuildNameForVersion(int32_t version) {
  constexpr int32_t paired = static_cast<int32_t>(PairedBuilds.size()) * 2;
  if (version < 0) return nullptr;
  if (version < paired) return PairedBuilds[static_cast<size_t>(version / 2)];
  if (version == EgsBuildNumber) return "1.0.1868.4";
  const int32_t later = version - EgsBuildNumber - 1;
  if (later < static_cast<int32_t>(LaterPairedBuilds.size()) * 2) return LaterPairedBuilds[static_cast<size_t>(later / 2)];
  return nullptr;
}

const char* VehicleFieldName(VehicleField field) {
  constexpr std::array<const char*, VehicleFieldCount> names = {"Fuel level", "Top gear", "RPM", "Throttle"};
  return names[static_cast<size_t>(field)];
}

float ReadVehicleFuelLevel(GameHandle vehicle) { return ReadField<float>(vehicle, VehicleField::FuelLevel); }

void WriteVehicleFuelLevel(GameHandle vehicle, float level) {
  const uint8_t* object = UsableObject(vehicle);
  if (object == nullptr) return;
  std::memcpy(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(object) + Offset(VehicleField::FuelLevel)), &level,
              sizeof level);
}

uint8_t ReadVehicleTankFlag(GameHandle vehicle) { return ReadField<uint8_t>(vehicle, VehicleField::TankFlag); }
float ReadEngineFactorA(GameHandle vehicle) { return ReadField<float>(vehicle, VehicleField::EngineA); }
float ReadEngineFactorB(GameHandle vehicle) { return ReadField<float>(vehicle, VehicleField::EngineB); }
