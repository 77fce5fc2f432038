// The game's entity memory as the headless host lays it out: the instruction the
// plug-in scans for, the pool it leads to, and slot reuse with a new generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "model/entity_pool.h"
#include "run/sim.h"

namespace {

using nlohmann::json;

// The four zeros at indices 3 to 6 are placeholders that Masked keeps out of the comparison. The
// pool test reads the real bytes there as a displacement.
constexpr uint8_t Pattern[14] = {0x4C, 0x8B, 0x0D, 0, 0, 0, 0, 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};
constexpr bool Masked(size_t i) { return i >= 3 && i <= 6; }

// The first occurrence, every start tried.
const uint8_t* FirstMatch(const uint8_t* base, size_t size) {
  // Adding 14 to start, not taking it from size, keeps the unsigned arithmetic from wrapping when
  // the range is shorter than 14 bytes.
  for (size_t start = 0; start + 14 <= size; ++start) {
    size_t i = 0;
    while (i < 14 && (Masked(i) || base[start + i] == Pattern[i])) ++i;
    if (i == 14) return base + start;
  }
  return nullptr;
}

// A scan that restarts its count on a mismatch without trying that byte again.
const uint8_t* ScanWithoutRetry(const uint8_t* base, size_t size) {
  size_t i = 0;
  for (size_t p = 0; p < size; ++p) {
    // The byte that breaks a match is consumed. With 4C 4C 8B 0D, the second 4C fails at i = 1 and
    // resets the count, then 8B is compared with 4C, so the occurrence starting at the second 4C
    // is missed.
    if (Masked(i) || base[p] == Pattern[i]) {
      if (i == 13) return base + p - 13;
      ++i;
    } else {
      i = 0;
    }
  }
  return nullptr;
}

template <typename T>
T Read(const uint8_t* at) {
  // Copying through memcpy lets a value be read at any address, aligned or not, such as the
  // displacement 3 bytes into the match.
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

TEST(SimMemory, ThePatternLeadsToThePool) {
  sim::EntityPool pool(30, sim::GameCode{});
  const uint8_t* base = pool.ImageBase();
  const uint8_t* match = FirstMatch(base, pool.ImageSizeBytes());
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(static_cast<size_t>(match - base), pool.PatternOffset());
  // The real occurrence begins on the byte where a partial match fails.
  EXPECT_EQ(ScanWithoutRetry(base, pool.ImageSizeBytes()), nullptr);
  // The displacement is signed and counts from the end of its own four bytes, 7 past the match: a
  // value of 0x100 leads to match + 0x107.
  const uint8_t* variable = match + 7 + Read<int32_t>(match + 3);
  EXPECT_EQ(static_cast<size_t>(variable - base), pool.VariableOffset());
  const auto* header = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(Read<uint64_t>(variable)));
  EXPECT_EQ(header, pool.PoolHeader());

  const int32_t handle = pool.Allocate();
  pool.SetFuelLevel(handle, 42.5f);
  const auto* items = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(Read<uint64_t>(header)));
  const auto* flags = reinterpret_cast<const int8_t*>(static_cast<uintptr_t>(Read<uint64_t>(header + 8)));
  const int32_t itemSize = Read<int32_t>(header + 20);
  // A handle holds the slot index above its low 8 bits and the generation in them: 0x205 is slot
  // 2, generation 5. The slot's flag byte must equal that generation.
  const int32_t index = handle >> 8;
  EXPECT_EQ(flags[index], handle & 0xFF);
  // The object's address sits 8 bytes into the item. Widening itemSize first keeps the product out
  // of 32-bit arithmetic.
  const auto* object = reinterpret_cast<const uint8_t*>(
      static_cast<uintptr_t>(Read<uint64_t>(items + static_cast<ptrdiff_t>(itemSize) * index + 8)));
  EXPECT_EQ(Read<float>(object + 0x7A8), 42.5f);

  sim::GameCode noPool;
  noPool.entityPool = false;
  sim::EntityPool without(30, noPool);
  EXPECT_EQ(FirstMatch(without.ImageBase(), without.ImageSizeBytes()), nullptr);
}

// A number between modelled builds takes the layout of the one below it.
TEST(SimMemory, FieldOffsetsFollowTheGameBuild) {
  // The pair 84 and 85 pins the edge where the offset changes, and -5 shows that a number below
  // the others still gets a layout.
  const std::pair<int32_t, size_t> builds[] = {{-5, 0x758}, {3, 0x758}, {25, 0x768}, {33, 0x7A8},
                                               {49, 0x834}, {84, 0x834}, {85, 0x844}, {102, 0x844},
                                               {200, 0x844}, {1001, 0x844}, {1010, 0x844}};
  for (const auto& [build, fuelOffset] : builds) EXPECT_EQ(sim::OffsetsForBuild(build).fuelLevel, fuelOffset) << build;
}

// Each field sequence begins on the byte where a partial match of it fails, and holds
// the build's displacement; a removed one leaves no trace.
TEST(SimMemory, TheFieldSequencesFollowTheirDecoys) {
  const sim::EntityPool pool(34, sim::GameCode{});
  const uint8_t* base = pool.ImageBase();
  const struct {
    sim::FieldSequence sequence;
    size_t decoy;
    size_t displacementAt;
    uint32_t displacement;
  } cases[] = {{sim::FieldSequence::Fuel, 12, 8, 0x7B8},
               {sim::FieldSequence::Gears, 9, 3, 0x7F0},
               {sim::FieldSequence::Rpm, 5, 10, 0x824}};
  for (const auto& c : cases) {
    const size_t at = pool.SequenceOffset(c.sequence);
    // Offset 0 means the sequence is absent, so this must stop the test before at - decoy wraps
    // below zero.
    ASSERT_NE(at, 0u);
    EXPECT_EQ(base[at - c.decoy], base[at]) << "the decoy starts as the sequence does";
    EXPECT_EQ(Read<uint32_t>(base + at + c.displacementAt), c.displacement);
  }
  sim::GameCode withoutGears;
  withoutGears.present[static_cast<size_t>(sim::FieldSequence::Gears)] = false;
  const sim::EntityPool without(34, withoutGears);
  EXPECT_EQ(without.SequenceOffset(sim::FieldSequence::Gears), 0u);
  const uint8_t lea[] = {0x48, 0x8D, 0x8F};
  const uint8_t* end = without.FieldCode() + sim::FieldCodeSize;
  EXPECT_EQ(std::search(without.FieldCode(), end, std::begin(lea), std::end(lea)), end);
}

TEST(SimMemory, AReusedSlotGetsANewGeneration) {
  sim::EntityPool pool(30, sim::GameCode{});
  int32_t handle = pool.Allocate();
  const int32_t index = handle >> 8;
  // 130 rounds go past the wrap: round 127 expects generation 127, round 128 expects 0 and round
  // 130 expects 2.
  for (int i = 1; i <= 130; ++i) {
    pool.Free(handle);
    EXPECT_FALSE(pool.IsLive(handle));
    const int32_t next = pool.Allocate();
    EXPECT_EQ(next >> 8, index);
    EXPECT_EQ(next & 0xFF, i % 128) << "generations run 0 to 127";
    handle = next;
  }
}

TEST(SimMemory, ARemovedVehicleFreesItsSlotForTheNextOne) {
  sim::Sim s(json{{"vehicles", {{{"name", "old"}, {"fuelLevel", 30.0}}}},
                  {"steps",
                   {{{"remove", "old"}},
                    {{"spawn", {{"name", "new"}, {"fuelLevel", 50.0}}}},
                    {{"snapshot", "after"}}}}});
  // Taken before the run, because its first step removes this vehicle.
  const int32_t oldHandle = s.vehicle("old").handle;
  ASSERT_TRUE(s.Run()) << *s.Error();
  const int32_t newHandle = s.vehicle("new").handle;
  EXPECT_EQ(newHandle >> 8, oldHandle >> 8);
  EXPECT_EQ(newHandle & 0xFF, (oldHandle & 0xFF) + 1);
  // The slot is occupied again here, so only the generation tells the stale handle from the new
  // one.
  EXPECT_FALSE(s.world().pool.IsLive(oldHandle));
  EXPECT_EQ(s.GameFuelLevel("new"), 50.0f);
  EXPECT_EQ(s.Snapshots().at(0)["vehicles"].size(), 1u);
}

}  // namespace
