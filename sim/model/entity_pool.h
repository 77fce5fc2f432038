// The game's entity memory as the plug-in reads it: a main-module image holding the
// instruction that loads the pool's address and the instructions that access the
// vehicle fields, the pool (items, slot flags, item size) and one object per entity.
// Vehicle fuel level, tank flag and the two engine values live only in the object
// bytes, at the offsets of the game build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// Field offsets of a vehicle object.
struct VehicleFieldOffsets {
  size_t fuelLevel;
  size_t tankFlag;       // the top gear
  size_t engineFactorA;  // the RPM
  size_t engineFactorB;  // the throttle
};

// A game build the model knows: its host number, name and layout, and what the layout
// rests on.
struct ModelBuild {
  int32_t gameVersion;
  const char* name;
  VehicleFieldOffsets offsets;
  const char* source;
};
const std::vector<ModelBuild>& ModelBuilds();
// The modelled build of a host number: the one with that number, else the one below
// it (the layout holds until the next change the record knows), else the first.
const ModelBuild& ModelBuildFor(int32_t gameVersion);
VehicleFieldOffsets OffsetsForBuild(int32_t gameVersion);

// The three field instruction sequences the plug-in scans for; each build's image
// holds its edition's and era's forms of them (from 3095 the gears sequence is the
// engine block's, and the newer edition has its own three).
enum class FieldSequence : size_t { Fuel = 0, Gears = 1, Rpm = 2 };
inline constexpr size_t FieldSequenceCount = 3;
const char* FieldSequenceName(FieldSequence sequence);

// What the game's image holds.
struct GameCode {
  bool entityPool = true;
  // Per sequence: absent, or present with the build's displacement unless one is given.
  std::array<bool, FieldSequenceCount> present = {true, true, true};
  std::array<std::optional<uint32_t>, FieldSequenceCount> displacement = {};
  // Slots in the pool; a replay makes room for the handles the game gave.
  size_t poolSlots = 128;
};

// How the game's image reaches the pool: up to 1.0.3717 the original instruction, from
// 1.0.3788 (host number 102) its successor, in the newer edition (from 1001) neither,
// and the variable holds the pool's address scrambled.
enum class PoolForm : uint8_t { Original, From3788, Scrambled };
PoolForm PoolFormFor(int32_t gameVersion);
inline constexpr int32_t First3788Version = 102;
inline constexpr int32_t FirstNewerVersion = 1001;
// What the newer edition's variable holds: the pool's address with these bits flipped.
inline constexpr uint64_t PoolScrambleBits = 0x5A3C96E1F00F4B2Dull;
// The float the game keeps 0x10 below the fuel level from 3095 on: the petrol tank's
// health, 1000.0 at spawn (Yimura/GTAV-Classes, "Fixed CVehicle for 3095").
inline constexpr int32_t FirstTankHealthVersion = 85;
inline constexpr size_t TankHealthBelowFuel = 0x10;
inline constexpr float TankHealthAtSpawn = 1000.0f;

inline constexpr size_t ObjectSize = 0x2400;  // bytes per entity object: every field offset the plug-in accepts fits
inline constexpr size_t PoolCapacity = 128;   // slots
inline constexpr int32_t PoolItemSize = 24;   // bytes per pool item
inline constexpr size_t ImageSize = 64 * 1024;
// Where the field sequences and their decoys sit in the image, and how many bytes.
inline constexpr size_t FieldCodeAt = 0x3000;
inline constexpr size_t FieldCodeSize = 256;

class EntityPool {
 public:
  EntityPool(int32_t gameVersion, const GameCode& code);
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
  const VehicleFieldOffsets& Offsets() const { return offsets_; }
  // A replay's slots: the handle's slot made live with the handle's generation, or
  // free; handles outside the pool are left alone.
  void SetLive(int32_t handle, bool live);
  size_t Slots() const { return slots_; }

  const uint8_t* ImageBase() const { return image_.get(); }
  size_t ImageSizeBytes() const { return ImageSize; }
  // Where the real pattern starts in the image (0 without it), and the variable it
  // points at.
  size_t PatternOffset() const { return patternOffset_; }
  size_t VariableOffset() const { return variableOffset_; }
  // Where the 1.0.3788 pool instruction starts in the field code block (0 without it).
  size_t Pool3788InBlock() const { return pool3788InBlock_; }
  // What the pool variable holds: the pool's address, scrambled in the newer edition.
  uint64_t PoolVariableValue() const;
  // Where each real field sequence starts in the image (0 without it).
  size_t SequenceOffset(FieldSequence sequence) const { return sequenceOffsets_[static_cast<size_t>(sequence)]; }
  // The image's field-code bytes (FieldCodeSize of them, at FieldCodeAt).
  const uint8_t* FieldCode() const { return image_.get() + FieldCodeAt; }
  const uint8_t* PoolHeader() const { return header_.get(); }

 private:
  float ReadFloat(int32_t handle, size_t offset) const;
  void WriteFloat(int32_t handle, size_t offset, float value);
  void PutFieldCode(const GameCode& code);

  VehicleFieldOffsets offsets_;
  size_t slots_;
  int32_t gameVersion_ = 0;
  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<uint8_t[]> header_;
  std::unique_ptr<uint8_t[]> items_;
  std::unique_ptr<int8_t[]> flags_;
  std::vector<std::unique_ptr<uint8_t[]>> objects_;  // one per slot, made on first use
  size_t patternOffset_ = 0;
  size_t pool3788InBlock_ = 0;
  size_t variableOffset_ = 0;
  std::array<size_t, FieldSequenceCount> sequenceOffsets_ = {};
};

}  // namespace sim
