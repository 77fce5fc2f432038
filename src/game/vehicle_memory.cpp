// Vehicle memory: finds the game's entity pool by a pattern scan at load, turns
// vehicle handles into object addresses through it, and reads and writes the
// fields the fuel model needs at the offsets of the running game build.
#include "game/vehicle_memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "fuel/fuel_state.h"
#include "platform/host.h"
#include "platform/platform.h"

const uint8_t* entityPoolAddress = nullptr;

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

constexpr std::array<VehicleFieldOffsets, 3> OffsetsByBuild = {{
    {std::numeric_limits<int32_t>::min(), 1880, 1942, 1988, 2004},
    {4, 1896, 1958, 2004, 2020},
    {26, 1928, 1990, 2036, 2052},
}};
static_assert(OffsetsByBuild.size() == 3);
static_assert(OffsetsByBuild[0].fromVersion < OffsetsByBuild[1].fromVersion &&
              OffsetsByBuild[1].fromVersion < OffsetsByBuild[2].fromVersion);

// The build does not change while the game runs, so the row is chosen on the first
// access after load; LocateEntityPool clears it for the next load.
const VehicleFieldOffsets* buildOffsets = nullptr;

const VehicleFieldOffsets& Offsets() {
  if (buildOffsets == nullptr) buildOffsets = &OffsetsForVersion(getGameVersion());
  return *buildOffsets;
}

template <typename T>
T ReadAt(uintptr_t address) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

template <typename T>
T ReadField(GameHandle vehicle, uint32_t offset) {
  const uint8_t* object = LookupVehicleObject(vehicle);
  if (object == nullptr) return T{};
  return ReadAt<T>(reinterpret_cast<uintptr_t>(object) + offset);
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
  // vector compares, close to the speed of reading the memory. Blocks and positions go
  // in order, so the first occurrence is the one found.
  constexpr size_t SampleBytes = 64 * 1024;
  constexpr size_t BlockStarts = 512;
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
  buildOffsets = nullptr;
  entityPoolAddress = nullptr;
  const uint8_t* m = FindPattern(PoolPattern.data(), PoolMask);
  if (m == nullptr) return;
  const int32_t displacement = ReadAt<int32_t>(reinterpret_cast<uintptr_t>(m + DisplacementAt));
  entityPoolAddress = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(m) + InstructionEnd +
                                                       static_cast<uintptr_t>(static_cast<intptr_t>(displacement)));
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

const VehicleFieldOffsets& OffsetsForVersion(int32_t version) {
  size_t row = 0;
  for (size_t i = 0; i < OffsetsByBuild.size(); ++i) {
    if (version >= OffsetsByBuild[i].fromVersion) row = i;
  }
  return OffsetsByBuild[row];
}

float ReadVehicleFuelLevel(GameHandle vehicle) { return ReadField<float>(vehicle, Offsets().fuelLevel); }

void WriteVehicleFuelLevel(GameHandle vehicle, float level) {
  const uint8_t* object = LookupVehicleObject(vehicle);
  if (object == nullptr) return;
  std::memcpy(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(object) + Offsets().fuelLevel), &level,
              sizeof level);
}

uint8_t ReadVehicleTankFlag(GameHandle vehicle) { return ReadField<uint8_t>(vehicle, Offsets().tankFlag); }
float ReadEngineFactorA() { return ReadField<float>(Fuel.vehicle, Offsets().engineFactorA); }
float ReadEngineFactorB() { return ReadField<float>(Fuel.vehicle, Offsets().engineFactorB); }
