// The modelled entity memory: image, pool and objects, laid out as the game does.
#include "model/entity_pool.h"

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
static_assert(sizeof(PoolHeaderLayout) == 24);
static_assert(offsetof(PoolHeaderLayout, items) == 0);
static_assert(offsetof(PoolHeaderLayout, slotFlags) == 8);
static_assert(offsetof(PoolHeaderLayout, itemSize) == 20);

struct PoolItemLayout {
  uint64_t handleData;
  uint64_t objectAddress;
  uint64_t reserved;
};
static_assert(sizeof(PoolItemLayout) == PoolItemSize);
static_assert(offsetof(PoolItemLayout, objectAddress) == 8);

// The builds the model knows, with the public record's offsets (fuel level, top gear,
// RPM, throttle): up to 1604 the trainer MAFINS/MenyooSP
// (Solution/source/Scripting/GTAvehicle.cpp) by build, which citizenfx/fivem's
// constants confirm at 1103 and 1290; from 3095 the field comments of the newer
// edition's .NET host fork (Chiheb-Bacha/ScriptHookVDotNetEnhanced,
// source/core/NativeMemory.cs) and the top gear of Yimura/GTAV-Classes ("Fixed
// CVehicle for 3095").
constexpr VehicleFieldOffsets From3095 = {0x844, 0x886, 0x8C8, 0x8D8};
constexpr const char* From3095Source = "SHVDN Enhanced fork, GTAV-Classes";
const std::vector<ModelBuild> Builds = {
    {2, "1.0.350.1", {0x758, 0x796, 0x7C4, 0x7D4}, "Menyoo"},
    {4, "1.0.372.2", {0x768, 0x7A6, 0x7D4, 0x7E4}, "Menyoo"},
    {26, "1.0.877.1", {0x788, 0x7C6, 0x7F4, 0x804}, "Menyoo"},
    {28, "1.0.944.2", {0x7A8, 0x7E6, 0x814, 0x824}, "Menyoo"},
    {30, "1.0.1011.1", {0x7A8, 0x7E6, 0x814, 0x824}, "Menyoo"},
    {34, "1.0.1103.2", {0x7B8, 0x7F6, 0x824, 0x834}, "Menyoo, CitizenFX"},
    {36, "1.0.1180.2", {0x7D4, 0x816, 0x844, 0x854}, "Menyoo"},
    {38, "1.0.1290.1", {0x7F4, 0x836, 0x864, 0x874}, "Menyoo, CitizenFX"},
    {46, "1.0.1604.0", {0x834, 0x876, 0x8B4, 0x8C4}, "Menyoo"},
    {85, "1.0.3095.0", From3095, From3095Source},
    {87, "1.0.3258.0", From3095, From3095Source},
    {92, "1.0.3407.0", From3095, From3095Source},
    {95, "1.0.3504.0", From3095, From3095Source},
    {99, "1.0.3717.0", From3095, From3095Source},
    // The number the .NET script host gives 3788 (its GameVersion.cs); the new pool
    // instruction from here on ("memory scan failures in b3788").
    {102, "1.0.3788.0", From3095, From3095Source},
    // The newer PC edition: its own instructions, the same layout (the fork's comments).
    {1001, "1.0.811.8 E", From3095, "SHVDN Enhanced fork"},
};
constexpr bool OffsetsFit(const VehicleFieldOffsets& o) {
  if (o.fuelLevel + 4 > ObjectSize || o.tankFlag + 1 > ObjectSize || o.engineFactorA + 4 > ObjectSize ||
      o.engineFactorB + 4 > ObjectSize)
    return false;
  return o.fuelLevel + 4 <= o.tankFlag && o.tankFlag + 1 <= o.engineFactorA && o.engineFactorA + 4 <= o.engineFactorB;
}

// The field sequences as the game's code holds them (see the plug-in's scan), with the
// displacement's place in each; Menyoo's and the .NET host's records give the bytes.
struct SequenceBytes {
  std::vector<uint8_t> bytes;
  size_t displacementAt;
  // A partial match placed just before the real sequence, breaking on its first byte.
  std::vector<uint8_t> decoy;
};

constexpr std::array<uint8_t, 14> Pattern = {0x4C, 0x8B, 0x0D, 0, 0, 0, 0, 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};

void Put(uint8_t* at, const void* bytes, size_t n) { std::memcpy(at, bytes, n); }

void PutU64(uint8_t* at, uint64_t v) { Put(at, &v, sizeof v); }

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
      b = static_cast<uint8_t>(state >> 24);
      if (b == 0x4C) b = 0x4D;
    }
    return bytes;
  }();
  return filler;
}

}  // namespace

const std::vector<ModelBuild>& ModelBuilds() { return Builds; }

PoolForm PoolFormFor(int32_t gameVersion) {
  if (gameVersion >= FirstNewerVersion) return PoolForm::Scrambled;
  return gameVersion >= First3788Version ? PoolForm::From3788 : PoolForm::Original;
}

uint64_t EntityPool::PoolVariableValue() const {
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(header_.get()));
  return PoolFormFor(gameVersion_) == PoolForm::Scrambled ? address ^ PoolScrambleBits : address;
}

const ModelBuild& ModelBuildFor(int32_t gameVersion) {
  const ModelBuild* found = &Builds.front();
  for (const ModelBuild& b : Builds)
    if (b.gameVersion <= gameVersion) found = &b;
  return *found;
}

VehicleFieldOffsets OffsetsForBuild(int32_t gameVersion) { return ModelBuildFor(gameVersion).offsets; }

const char* FieldSequenceName(FieldSequence sequence) {
  constexpr std::array<const char*, FieldSequenceCount> names = {"fuel", "gears", "rpm"};
  return names[static_cast<size_t>(sequence)];
}

EntityPool::EntityPool(int32_t gameVersion, const GameCode& code)
    : offsets_(OffsetsForBuild(gameVersion)),
      slots_(code.poolSlots),
      gameVersion_(gameVersion),
      image_(new uint8_t[ImageSize]),
      header_(new uint8_t[sizeof(PoolHeaderLayout)]()),
      items_(new uint8_t[slots_ * PoolItemSize]()),
      flags_(new int8_t[slots_]),
      objects_(slots_) {
  if (!OffsetsFit(offsets_)) throw std::logic_error("a modelled build's fields do not fit the object");
  std::memcpy(image_.get(), ImageFiller().data(), ImageSize);
  variableOffset_ = 0xA000;
  PutU64(image_.get() + variableOffset_, PoolVariableValue());

  // Decoys: the first instruction alone, then the whole sequence but its last byte.
  const uint8_t firstInstruction[] = {0x4C, 0x8B, 0x0D, 0x10, 0x20, 0x30, 0x40, 0x90};
  Put(image_.get() + 0x0800, firstInstruction, sizeof firstInstruction);
  PutPattern(image_.get(), 0x1000, 0x1234);
  image_[0x1000 + 13] = 0x09;
  if (code.entityPool && PoolFormFor(gameVersion) == PoolForm::Original) {
    // A partial match that fails on the byte where the real sequence begins.
    const size_t partial = 0x2000;
    const uint8_t lead[] = {0x4C, 0x8B, 0x0D, 0x55, 0x66, 0x77, 0x11, 0x44, 0x8B};
    Put(image_.get() + partial, lead, sizeof lead);
    patternOffset_ = partial + sizeof lead;
    const auto displacement = static_cast<int32_t>(static_cast<int64_t>(variableOffset_) -
                                                   static_cast<int64_t>(patternOffset_ + 7));
    PutPattern(image_.get(), patternOffset_, displacement);
  } else {
    patternOffset_ = 0;
  }
  PutFieldCode(code);

  PoolHeaderLayout header{reinterpret_cast<uintptr_t>(items_.get()), reinterpret_cast<uintptr_t>(flags_.get()),
                          static_cast<uint32_t>(slots_), PoolItemSize};
  Put(header_.get(), &header, sizeof header);
  // Every slot starts free with generation 0; slot 0 is never handed out, so no
  // handle is 0.
  for (size_t i = 0; i < slots_; ++i) flags_[i] = static_cast<int8_t>(0x80);
}

// The field block: int3 filler, then per sequence its decoy and the sequence itself,
// and from 3788 the pool's instruction of that build.
void EntityPool::PutFieldCode(const GameCode& code) {
  const uint32_t fuel = static_cast<uint32_t>(offsets_.fuelLevel);
  const uint32_t gears = static_cast<uint32_t>(offsets_.tankFlag - 6);
  const uint32_t rpm = static_cast<uint32_t>(offsets_.engineFactorA);
  const uint32_t displacements[FieldSequenceCount] = {
      code.displacement[0].value_or(fuel), code.displacement[1].value_or(gears), code.displacement[2].value_or(rpm)};
  const PoolForm form = PoolFormFor(gameVersion_);
  std::array<SequenceBytes, FieldSequenceCount> sequences;
  if (form == PoolForm::Scrambled) {
    sequences = {{
        // cmp ax, 3; je +0x10; movss xmm0, [rsi + d]; xorps xmm1, xmm1
        {{0x66, 0x83, 0xF8, 0x03, 0x74, 0x10, 0xF3, 0x0F, 0x10, 0x86, 0, 0, 0, 0, 0x0F, 0x57, 0xC9},
         10,
         {0x66, 0x83, 0xF8, 0x03, 0x74, 0x10, 0xF3, 0x0F}},
        // test edi, edi; setne r8b; mov rcx, rsi; add rcx, d
        {{0x85, 0xFF, 0x41, 0x0F, 0x95, 0xC0, 0x48, 0x89, 0xF1, 0x48, 0x81, 0xC1, 0, 0, 0, 0}, 12, {0x85, 0xFF, 0x41, 0x0F}},
        // movss xmm9, [r15 + d]; mov rcx, r15
        {{0xF3, 0x45, 0x0F, 0x10, 0x8F, 0, 0, 0, 0, 0x4C, 0x89, 0xF9}, 5, {0xF3, 0x45, 0x0F, 0x10, 0x8E}},
    }};
  } else {
    // From 3095 the gears are found through the engine block, 0x24 bytes into the .NET
    // script host's sequence (mov rsi, r9; mov rdi, rcx; ...; je; then the block's lea).
    SequenceBytes gearsBytes =
        gameVersion_ >= FirstTankHealthVersion
            ? SequenceBytes{{0x49, 0x8B, 0xF1, 0x48, 0x8B, 0xF9, 0x0F, 0x57, 0xC0, 0x0F, 0x28, 0xF9, 0x0F, 0x28, 0xF2, 0x74,
                             0x4C, 0x48, 0x8B, 0x05, 0x10, 0x20, 0x30, 0x00, 0x48, 0x85, 0xC0, 0x74, 0x10, 0x0F, 0x28,
                             0xC7, 0x48, 0x8D, 0x8F, 0x90, 0, 0, 0, 0},
                            0x24,
                            {0x49, 0x8B, 0xF1, 0x48, 0x8B, 0xF9, 0x0F, 0x57, 0xC0, 0x0F}}
            // lea rcx, [rdi + d]; mov r8, rbx; movss [rsp + 0x30], xmm7
            : SequenceBytes{{0x48, 0x8D, 0x8F, 0, 0, 0, 0, 0x4C, 0x8B, 0xC3, 0xF3, 0x0F, 0x11, 0x7C, 0x24, 0x30},
                            3,
                            {0x48, 0x8D, 0x8F, 0x40, 0x00, 0x00, 0x00, 0x4C, 0x8B}};
    sequences = {{
        // je +0x26; xorps xmm1, xmm1; comiss xmm1, [rbx + d]; jae +0x1A; movss xmm0, [rbx + d - 0x10]
        {{0x74, 0x26, 0x0F, 0x57, 0xC9, 0x0F, 0x2F, 0x8B, 0, 0, 0, 0, 0x73, 0x1A, 0xF3, 0x0F, 0x10, 0x83, 0, 0, 0, 0},
         8,
         {0x74, 0x26, 0x0F, 0x57, 0xC9, 0x0F, 0x2F, 0x8B, 0x11, 0x22, 0x00, 0x00}},
        gearsBytes,
        // jbe +3; movaps xmm6, xmm0; movss xmm10, [rbx + d]
        {{0x76, 0x03, 0x0F, 0x28, 0xF0, 0xF3, 0x44, 0x0F, 0x10, 0x93, 0, 0, 0, 0}, 10, {0x76, 0x03, 0x0F, 0x28, 0xF0}},
    }};
  }
  uint8_t* block = image_.get() + FieldCodeAt;
  std::memset(block, 0xCC, FieldCodeSize);
  size_t at = 0x10;
  for (size_t i = 0; i < FieldSequenceCount; ++i) {
    sequenceOffsets_[i] = 0;
    if (!code.present[i]) continue;
    std::vector<uint8_t> bytes = sequences[i].bytes;
    std::memcpy(bytes.data() + sequences[i].displacementAt, &displacements[i], sizeof displacements[i]);
    if (i == static_cast<size_t>(FieldSequence::Fuel) && form != PoolForm::Scrambled) {
      const uint32_t second = displacements[i] - 0x10;
      std::memcpy(bytes.data() + 18, &second, sizeof second);
    }
    Put(block + at, sequences[i].decoy.data(), sequences[i].decoy.size());
    at += sequences[i].decoy.size();
    sequenceOffsets_[i] = FieldCodeAt + at;
    Put(block + at, bytes.data(), bytes.size());
    at += bytes.size() + 0x10;
  }
  pool3788InBlock_ = 0;
  if (form == PoolForm::From3788 && code.entityPool) {
    // A decoy (the first instruction and a compare that is not the pool's), then mov
    // r8, [rip + d]; cmp edx, [r8 + 0x10]; jge +0x0A; mov rax, [r8 + 8].
    const uint8_t decoy[] = {0x4C, 0x8B, 0x05, 0x01, 0x02, 0x03, 0x04, 0x41, 0x3B, 0x51};
    Put(block + at, decoy, sizeof decoy);
    at += sizeof decoy;
    const uint8_t instruction[] = {0x4C, 0x8B, 0x05, 0, 0, 0, 0, 0x41, 0x3B, 0x50, 0x10, 0x7D, 0x0A, 0x49, 0x8B, 0x40, 0x08};
    Put(block + at, instruction, sizeof instruction);
    pool3788InBlock_ = at;
    patternOffset_ = 0;
    const size_t inImage = FieldCodeAt + at;
    const auto displacement =
        static_cast<int32_t>(static_cast<int64_t>(variableOffset_) - static_cast<int64_t>(inImage + 7));
    Put(block + at + 3, &displacement, sizeof displacement);
    at += sizeof instruction;
  }
  if (at > FieldCodeSize) throw std::logic_error("the field code does not fit its block");
}

int32_t EntityPool::Allocate() {
  for (size_t i = 1; i < slots_; ++i) {
    if (flags_[i] >= 0) continue;
    const bool used = objects_[i] != nullptr;
    uint8_t generation = static_cast<uint8_t>(flags_[i]) & 0x7F;
    if (used) generation = static_cast<uint8_t>((generation + 1) & 0x7F);
    flags_[i] = static_cast<int8_t>(generation);
    if (!used) objects_[i].reset(new uint8_t[ObjectSize]);
    std::memset(objects_[i].get(), 0, ObjectSize);
    if (gameVersion_ >= FirstTankHealthVersion) {
      const float health = TankHealthAtSpawn;
      Put(objects_[i].get() + offsets_.fuelLevel - TankHealthBelowFuel, &health, sizeof health);
    }
    PoolItemLayout item{static_cast<uint64_t>(i), reinterpret_cast<uintptr_t>(objects_[i].get()), 0};
    Put(items_.get() + i * PoolItemSize, &item, sizeof item);
    return static_cast<int32_t>(i << 8 | generation);
  }
  throw std::runtime_error("the entity pool is full (" + std::to_string(slots_ - 1) + " entities)");
}

void EntityPool::SetLive(int32_t handle, bool live) {
  const int32_t index = handle >> 8;
  if (index <= 0 || static_cast<size_t>(index) >= slots_) return;
  const auto slot = static_cast<size_t>(index);
  const auto generation = static_cast<uint8_t>(handle & 0xFF);
  if (!live || generation >= 0x80) {
    flags_[slot] = static_cast<int8_t>(0x80 | (generation & 0x7F));
    return;
  }
  if (!objects_[slot]) {
    objects_[slot].reset(new uint8_t[ObjectSize]());
    PoolItemLayout item{static_cast<uint64_t>(slot), reinterpret_cast<uintptr_t>(objects_[slot].get()), 0};
    Put(items_.get() + slot * PoolItemSize, &item, sizeof item);
  }
  flags_[slot] = static_cast<int8_t>(generation);
}

void EntityPool::Free(int32_t handle) {
  if (!IsLive(handle)) return;
  const size_t index = static_cast<size_t>(handle >> 8);
  flags_[index] = static_cast<int8_t>(static_cast<uint8_t>(flags_[index]) | 0x80);
}

bool EntityPool::IsLive(int32_t handle) const {
  const int32_t index = handle >> 8;
  if (index <= 0 || static_cast<size_t>(index) >= slots_) return false;
  const int8_t flag = flags_[index];
  return flag >= 0 && flag == (handle & 0xFF);
}

uint8_t* EntityPool::Object(int32_t handle) {
  return IsLive(handle) ? objects_[static_cast<size_t>(handle >> 8)].get() : nullptr;
}

const uint8_t* EntityPool::Object(int32_t handle) const {
  return IsLive(handle) ? objects_[static_cast<size_t>(handle >> 8)].get() : nullptr;
}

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
