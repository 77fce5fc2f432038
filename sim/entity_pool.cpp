// The modelled entity memory: image, pool and objects, laid out as the game does.
#include "entity_pool.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// The pool structure as the plug-in reads it.
struct PoolHeaderLayout {
  uint64_t items;      // address of item 0
  uint64_t slotFlags;  // address of one signed byte per slot
  uint32_t capacity;
  int32_t itemSize;
};
// The members fill 8 + 8 + 4 + 4 bytes without padding. These checks stop the build if an edit
// moves a field, because the struct is copied byte for byte into memory that is read by offset.
static_assert(sizeof(PoolHeaderLayout) == 24);
static_assert(offsetof(PoolHeaderLayout, items) == 0);
static_assert(offsetof(PoolHeaderLayout, slotFlags) == 8);
static_assert(offsetof(PoolHeaderLayout, itemSize) == 20);

// One entry of the item array, in slot order. Allocate puts the slot index into handleData and the
// address of the slot's object into objectAddress.
struct PoolItemLayout {
  uint64_t handleData;
  uint64_t objectAddress;
  uint64_t reserved;
};
static_assert(sizeof(PoolItemLayout) == PoolItemSize);
static_assert(offsetof(PoolItemLayout, objectAddress) == 8);

struct BuildOffsets {
  int32_t lastBuild;  // the row covers builds up to this one
  VehicleFieldOffsets offsets;
};
// Rows must stay in ascending order of lastBuild, because the lookup takes the first that fits,
// and the INT32_MAX row must stay last to catch every later build.
constexpr std::array<BuildOffsets, 3> OffsetTable = {{
    {3, {1880, 1942, 1988, 2004}},
    {25, {1896, 1958, 2004, 2020}},
    {INT32_MAX, {1928, 1990, 2036, 2052}},
}};
// Checks at compile time that each row's fields end inside the object and follow one another
// without overlap, counting 4 bytes for a float and 1 for the flag. In the first row, 1880 + 4 =
// 1884 lies below the flag at 1942. The accessors at the end check no bounds and rely on this.
constexpr bool OffsetsFit() {
  for (const BuildOffsets& row : OffsetTable) {
    const VehicleFieldOffsets& o = row.offsets;
    if (o.fuelLevel + 4 > ObjectSize || o.tankFlag + 1 > ObjectSize || o.engineFactorA + 4 > ObjectSize ||
        o.engineFactorB + 4 > ObjectSize)
      return false;
    if (o.fuelLevel + 4 > o.tankFlag || o.tankFlag + 1 > o.engineFactorA || o.engineFactorA + 4 > o.engineFactorB)
      return false;
  }
  return true;
}
static_assert(OffsetsFit(), "vehicle fields lie inside the object and do not overlap");

constexpr std::array<uint8_t, 14> Pattern = {0x4C, 0x8B, 0x0D, 0, 0, 0, 0, 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};

void Put(uint8_t* at, const void* bytes, size_t n) { std::memcpy(at, bytes, n); }

void PutU64(uint8_t* at, uint64_t v) { Put(at, &v, sizeof v); }

// Copies the whole sequence, then overwrites its bytes 3 to 6, which are zero in the table, with
// the displacement.
void PutPattern(uint8_t* image, size_t at, int32_t displacement) {
  Put(image + at, Pattern.data(), Pattern.size());
  Put(image + at + 3, &displacement, sizeof displacement);
}

// The image's filler: a fixed pseudo-random sequence without the pattern's first
// byte, so the only candidates are the ones placed on it. Made once per process: a
// host is built for every run of the settings check.
const std::array<uint8_t, ImageSize>& ImageFiller() {
  static const std::array<uint8_t, ImageSize> filler = [] {
    std::array<uint8_t, ImageSize> bytes = {};
    uint32_t state = 0x2545F491u;
    for (uint8_t& b : bytes) {
      state = state * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of such a generator repeat after very short
      // periods. The unsigned arithmetic above wraps by design.
      b = static_cast<uint8_t>(state >> 24);
      if (b == 0x4C) b = 0x4D;
    }
    return bytes;
  }();
  return filler;
}

}  // namespace

// The first row whose lastBuild is not below the version wins: 3 gives the first row, 4 the second
// and 26 the third.
VehicleFieldOffsets OffsetsForBuild(int32_t gameVersion) {
  for (const BuildOffsets& row : OffsetTable)
    if (gameVersion <= row.lastBuild) return row.offsets;
  return OffsetTable.back().offsets;
}

// Builds a chain of raw addresses: a variable in the image points to the header, and the header
// points to the items and the flags. These buffers must therefore stay where they are for as long
// as the pool is in use.
EntityPool::EntityPool(int32_t gameVersion, bool withPattern)
    : offsets_(OffsetsForBuild(gameVersion)),
      image_(new uint8_t[ImageSize]),
      header_(new uint8_t[sizeof(PoolHeaderLayout)]()),
      items_(new uint8_t[PoolCapacity * PoolItemSize]()),
      flags_(new int8_t[PoolCapacity]),
      objects_(PoolCapacity) {
  std::memcpy(image_.get(), ImageFiller().data(), ImageSize);
  variableOffset_ = 0xA000;
  // This has to come after the filler is copied, which would otherwise overwrite the address.
  PutU64(image_.get() + variableOffset_, reinterpret_cast<uintptr_t>(header_.get()));

  // Decoys: the first instruction alone, then the whole sequence but its last byte.
  const uint8_t firstInstruction[] = {0x4C, 0x8B, 0x0D, 0x10, 0x20, 0x30, 0x40, 0x90};
  Put(image_.get() + 0x0800, firstInstruction, sizeof firstInstruction);
  PutPattern(image_.get(), 0x1000, 0x1234);
  // Byte 13 is the last of the 14, so a search that compares one byte too few would accept this
  // place.
  image_[0x1000 + 13] = 0x09;
  if (withPattern) {
    // A partial match that fails on the byte where the real sequence begins.
    const size_t partial = 0x2000;
    // These nine bytes match the sequence up to its tenth byte, where the real one starts instead.
    // A search that goes on after the failing byte, rather than trying it as a new start, misses
    // the real match.
    const uint8_t lead[] = {0x4C, 0x8B, 0x0D, 0x55, 0x66, 0x77, 0x11, 0x44, 0x8B};
    Put(image_.get() + partial, lead, sizeof lead);
    patternOffset_ = partial + sizeof lead;
    // The displacement counts from the end of the first seven bytes: the sequence starts at
    // 0x2009, so 0xA000 - 0x2010 = 0x7FF0.
    const auto displacement = static_cast<int32_t>(static_cast<int64_t>(variableOffset_) -
                                                   static_cast<int64_t>(patternOffset_ + 7));
    PutPattern(image_.get(), patternOffset_, displacement);
  } else {
    patternOffset_ = 0;
  }

  PoolHeaderLayout header{reinterpret_cast<uintptr_t>(items_.get()), reinterpret_cast<uintptr_t>(flags_.get()),
                          static_cast<uint32_t>(PoolCapacity), PoolItemSize};
  Put(header_.get(), &header, sizeof header);
  // Every slot starts free with generation 0; slot 0 is never handed out, so no
  // handle is 0.
  for (size_t i = 0; i < PoolCapacity; ++i) flags_[i] = static_cast<int8_t>(0x80);
}

// Takes the lowest free slot; a negative flag marks a free one. The handle is the slot index times
// 256 plus the generation, so the first entity gets 256. Once that is freed, the next gets 257
// from the same slot, and 256 no longer matches.
int32_t EntityPool::Allocate() {
  for (size_t i = 1; i < PoolCapacity; ++i) {
    if (flags_[i] >= 0) continue;
    // Free leaves the object in place, so an existing object shows that the slot was used before
    // and needs a new generation. Seven bits are kept, so 127 is followed by 0 and the free bit
    // stays clear.
    const bool used = objects_[i] != nullptr;
    uint8_t generation = static_cast<uint8_t>(flags_[i]) & 0x7F;
    if (used) generation = static_cast<uint8_t>((generation + 1) & 0x7F);
    flags_[i] = static_cast<int8_t>(generation);
    if (!used) objects_[i].reset(new uint8_t[ObjectSize]);
    // Needed for new and reused memory alike: the new array is uninitialised, and a reused one
    // still holds the last entity's values.
    std::memset(objects_[i].get(), 0, ObjectSize);
    PoolItemLayout item{static_cast<uint64_t>(i), reinterpret_cast<uintptr_t>(objects_[i].get()), 0};
    Put(items_.get() + i * PoolItemSize, &item, sizeof item);
    return static_cast<int32_t>(i << 8 | generation);
  }
  throw std::runtime_error("the entity pool is full (" + std::to_string(PoolCapacity - 1) + " entities)");
}

// Only the top bit of the flag changes; the generation stays for Allocate to count on from.
// Freeing a stale handle, or the same one twice, does nothing, so it cannot hit the slot's next
// entity.
void EntityPool::Free(int32_t handle) {
  if (!IsLive(handle)) return;
  const size_t index = static_cast<size_t>(handle >> 8);
  flags_[index] = static_cast<int8_t>(static_cast<uint8_t>(flags_[index]) | 0x80);
}

// The index test refuses 0, negative handles and indexes past the end before the flag is read. The
// flag must then equal the handle's low byte, which rejects handles from an earlier use of the
// slot.
bool EntityPool::IsLive(int32_t handle) const {
  const int32_t index = handle >> 8;
  if (index <= 0 || static_cast<size_t>(index) >= PoolCapacity) return false;
  const int8_t flag = flags_[index];
  return flag >= 0 && flag == (handle & 0xFF);
}

// The pointer should not be kept across Free: the memory remains, but the slot's next entity gets
// the same object.
uint8_t* EntityPool::Object(int32_t handle) {
  return IsLive(handle) ? objects_[static_cast<size_t>(handle >> 8)].get() : nullptr;
}

const uint8_t* EntityPool::Object(int32_t handle) const {
  return IsLive(handle) ? objects_[static_cast<size_t>(handle >> 8)].get() : nullptr;
}

// A handle that is not live reads as 0, and a write through one is dropped, so callers that must
// tell an empty tank from a gone vehicle have to ask IsLive.
float EntityPool::ReadFloat(int32_t handle, size_t offset) const {
  const uint8_t* object = Object(handle);
  float v = 0.0f;
  if (object) std::memcpy(&v, object + offset, sizeof v);
  return v;
}

void EntityPool::WriteFloat(int32_t handle, size_t offset, float value) {
  if (uint8_t* object = Object(handle)) std::memcpy(object + offset, &value, sizeof value);
}

float EntityPool::FuelLevel(int32_t handle) const { return ReadFloat(handle, offsets_.fuelLevel); }
void EntityPool::SetFuelLevel(int32_t handle, float litres) { WriteFloat(handle, offsets_.fuelLevel, litres); }
uint8_t EntityPool::TankFlag(int32_t handle) const {
  const uint8_t* object = Object(handle);
  return object ? object[offsets_.tankFlag] : 0;
}
void EntityPool::SetTankFlag(int32_t handle, uint8_t flag) {
  if (uint8_t* object = Object(handle)) object[offsets_.tankFlag] = flag;
}
float EntityPool::EngineFactorA(int32_t handle) const { return ReadFloat(handle, offsets_.engineFactorA); }
void EntityPool::SetEngineFactorA(int32_t handle, float value) { WriteFloat(handle, offsets_.engineFactorA, value); }
float EntityPool::EngineFactorB(int32_t handle) const { return ReadFloat(handle, offsets_.engineFactorB); }
void EntityPool::SetEngineFactorB(int32_t handle, float value) { WriteFloat(handle, offsets_.engineFactorB, value); }

}  // namespace sim
