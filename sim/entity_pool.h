// The game's entity memory as the plug-in reads it: a main-module image holding the
// instruction that loads the pool's address, the pool (items, slot flags, item size)
// and one object per entity. Vehicle fuel level, tank flag and the two engine values
// live only in the object bytes, at offsets chosen by the game build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sim {

// Field offsets of a vehicle object by game build.
struct VehicleFieldOffsets {
  size_t fuelLevel;
  size_t tankFlag;
  size_t engineFactorA;
  size_t engineFactorB;
};
VehicleFieldOffsets OffsetsForBuild(int32_t gameVersion);

inline constexpr size_t ObjectSize = 4096;    // bytes per entity object
inline constexpr size_t PoolCapacity = 128;   // slots
inline constexpr int32_t PoolItemSize = 24;   // bytes per pool item
inline constexpr size_t ImageSize = 64 * 1024;

class EntityPool {
 public:
  // withPattern false builds an image in which the scan finds nothing.
  EntityPool(int32_t gameVersion, bool withPattern);
  EntityPool(const EntityPool&) = delete;
  EntityPool& operator=(const EntityPool&) = delete;

  // Takes the first free slot (never slot 0, so no handle is 0) and returns its
  // handle, index << 8 | generation. A reused slot gets the next generation (0..127).
  int32_t Allocate();
  // Frees the slot: its flag gets the top bit; the object stays allocated.
  void Free(int32_t handle);
  bool IsLive(int32_t handle) const;
  // The object of a live handle, else null.
  uint8_t* Object(int32_t handle);
  const uint8_t* Object(int32_t handle) const;

  float FuelLevel(int32_t handle) const;
  void SetFuelLevel(int32_t handle, float litres);
  uint8_t TankFlag(int32_t handle) const;
  void SetTankFlag(int32_t handle, uint8_t flag);
  float EngineFactorA(int32_t handle) const;
  void SetEngineFactorA(int32_t handle, float value);
  float EngineFactorB(int32_t handle) const;
  void SetEngineFactorB(int32_t handle, float value);

  const uint8_t* ImageBase() const { return image_.get(); }
  size_t ImageSizeBytes() const { return ImageSize; }
  // Where the real pattern starts in the image, and the variable it points at.
  size_t PatternOffset() const { return patternOffset_; }
  size_t VariableOffset() const { return variableOffset_; }
  const uint8_t* PoolHeader() const { return header_.get(); }

 private:
  float ReadFloat(int32_t handle, size_t offset) const;
  void WriteFloat(int32_t handle, size_t offset, float value);

  VehicleFieldOffsets offsets_;
  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<uint8_t[]> header_;
  std::unique_ptr<uint8_t[]> items_;
  std::unique_ptr<int8_t[]> flags_;
  std::vector<std::unique_ptr<uint8_t[]>> objects_;  // one per slot, made on first use
  size_t patternOffset_ = 0;
  size_t variableOffset_ = 0;
};

}  // namespace sim
