// Vehicle memory: the entity-pool scan, handle lookup and the fields by game build.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "game/vehicle_memory.h"

namespace {

using namespace fuel_test;

// ---- The pattern scan over a byte image.

struct ScanCase {
  const char* name;
  std::vector<uint8_t> image;
  std::ptrdiff_t expected;  // offset of the match, -1 for none
};

// The pool's load instruction and what follows it, with a displacement of zero.
const std::vector<uint8_t> Pool = {0x4C, 0x8B, 0x0D, 0, 0, 0, 0, 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};
constexpr char PoolMask[] = "xxx????xxxxxxx";

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& bytes, size_t times) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<uint8_t> PoolWith(std::array<uint8_t, 4> displacement) {
  std::vector<uint8_t> bytes = Pool;
  std::copy(displacement.begin(), displacement.end(), bytes.begin() + 3);
  return bytes;
}

TEST(PatternScan, FindsTheFirstOccurrence) {
  const std::vector<uint8_t> filler(5, 0x90);
  // A partial match that breaks on the first byte of a real occurrence.
  // The pattern but for its last byte.
  std::vector<uint8_t> brokenAt13 = Pool;
  brokenAt13.back() = 0x09;
  const std::vector<uint8_t> brokenAtC1 = {0x4C, 0x8B, 0x0D, 1, 2, 3, 4, 0x44, 0x8B};
  const std::vector<ScanCase> cases = {
      {"at the start", Join({Pool, filler}), 0},
      {"at the very end", Join({filler, Pool}), 5},
      {"masked bytes match anything", Join({filler, PoolWith({0x4C, 0x8B, 0x0D, 0xFF}), filler}), 5},
      {"inside a failed partial match", Join({filler, brokenAtC1, Pool}), 5 + 9},
      {"after a doubled first byte", Join({{0x4C}, Pool}), 1},
      {"first of two", Join({filler, Pool, filler, PoolWith({9, 9, 9, 9})}), 5},
      {"cut off by the end", Join({filler, std::vector<uint8_t>(Pool.begin(), Pool.end() - 1)}), -1},
      {"shorter than the pattern", {0x4C, 0x8B}, -1},
      {"absent", std::vector<uint8_t>(64, 0x4C), -1},
      // Code is tested in blocks of start positions for the pattern's two rarest bytes
      // in the code: code full of the first byte moves the test to other bytes, code full
      // of all but the last to the last; a rare byte before the first start begins nothing.
      {"code full of the first byte", Join({std::vector<uint8_t>(40, 0x4C), Pool}), 40},
      {"code full of all but the last byte", Join({Repeat({0x4C, 0x8B, 0x0D, 0x44, 0xC1, 0x49, 0x8B, 0x41}, 4), Pool}),
       32},
      {"rare byte before the first start", Join({{0x0D, 0x0D}, Repeat({0x4C, 0x8B, 0x44, 0xC1, 0x49, 0x41, 0x08}, 3), Pool}),
       23},
      // Long enough for whole blocks of starts (a few hundred each).
      {"in a later block", Join({std::vector<uint8_t>(2000, 0x90), Pool, filler}), 2000},
      {"reaching past its block's last start", Join({std::vector<uint8_t>(1023, 0x90), Pool}), 1023},
      {"after near matches in every block", Join({Repeat(brokenAt13, 300), Pool}), 300 * 14},
  };
  for (const ScanCase& c : cases) {
    const uint8_t* found = FindPatternIn(c.image.data(), c.image.size(), Pool.data(), PoolMask);
    const std::ptrdiff_t offset = found == nullptr ? -1 : found - c.image.data();
    EXPECT_EQ(offset, c.expected) << c.name;
  }
}

// ---- Through the headless host's game memory.

// The probe plug-in runs the load-time set-up (with the scan) and nothing else, so
// the test alone touches the vehicle's bytes.
sim::Sim ProbeCar(json extra = json::object()) { return sim::Sim(CarScenario({}, {}, extra), ProbeOptions()); }

template <typename T>
void Put(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <typename T>
T Get(const uint8_t* at) {
  T value{};
  std::memcpy(&value, at, sizeof value);
  return value;
}

TEST(EntityPool, FoundInTheGameImageAndAbsentWithoutThePattern) {
  {
    // The host's image holds decoys and a partial match just before the real sequence.
    sim::Sim s = ProbeCar();
    const sim::EntityPool& pool = s.world().pool;
    EXPECT_EQ(entityPoolAddress, pool.ImageBase() + pool.VariableOffset());
  }
  {
    sim::Sim s = ProbeCar({{"entityPool", false}});
    EXPECT_EQ(entityPoolAddress, nullptr);
    const int32_t car = s.vehicle("car").handle;
    Fuel.vehicle = car;
    WriteVehicleFuelLevel(car, 1.0f);
    EXPECT_EQ(ReadVehicleFuelLevel(car), 0.0f);
    EXPECT_EQ(ReadVehicleTankFlag(car), 0);
    EXPECT_EQ(ReadEngineFactorA(), 0.0f);
    EXPECT_EQ(ReadEngineFactorB(), 0.0f);
    EXPECT_EQ(s.GameFuelLevel("car"), 65.0f) << "a write without the pool must be dropped";
  }
}

struct BuildCase {
  int32_t version;
  uint32_t fuelLevel, tankFlag, engineA, engineB;
};

TEST(VehicleFields, OffsetsFollowTheGameBuild) {
  const BuildCase cases[] = {
      {3, 1880, 1942, 1988, 2004},
      {4, 1896, 1958, 2004, 2020},
      {25, 1896, 1958, 2004, 2020},
      {26, 1928, 1990, 2036, 2052},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.version);
    sim::Sim s = ProbeCar({{"gameVersion", c.version}});
    const int32_t car = s.vehicle("car").handle;
    uint8_t* object = s.world().pool.Object(car);
    ASSERT_NE(object, nullptr);
    Put(object + c.fuelLevel, 12.5f);
    object[c.tankFlag] = 7;
    Put(object + c.engineA, 0.75f);
    Put(object + c.engineB, -2.0f);

    Fuel.vehicle = car;
    EXPECT_EQ(ReadVehicleFuelLevel(car), 12.5f);
    EXPECT_EQ(ReadVehicleTankFlag(car), 7);
    EXPECT_EQ(ReadEngineFactorA(), 0.75f);
    EXPECT_EQ(ReadEngineFactorB(), -2.0f);
    WriteVehicleFuelLevel(car, 33.0f);
    EXPECT_EQ(Get<float>(object + c.fuelLevel), 33.0f);
    EXPECT_EQ(object[c.tankFlag], 7) << "the write stays inside its field";
  }
}

TEST(VehicleFields, NeutralForHandlesThatNameNoLiveObject) {
  sim::Sim s = ProbeCar();
  const int32_t car = s.vehicle("car").handle;
  const int32_t index = car >> 8;
  const int32_t generation = car & 0xFF;
  ASSERT_LT(generation, 0x80);
  ASSERT_EQ(ReadVehicleFuelLevel(car), 65.0f);

  const struct {
    const char* name;
    int32_t handle;
  } live[] = {
      {"next generation", index << 8 | (generation + 1)},
      {"generation with the top bit", index << 8 | (generation | 0x80)},
      {"negative index", static_cast<int32_t>(0x80000000u) | generation},
      {"no handle", 0},
  };
  for (const auto& c : live) {
    EXPECT_EQ(LookupVehicleObject(c.handle), nullptr) << c.name;
    EXPECT_EQ(ReadVehicleFuelLevel(c.handle), 0.0f) << c.name;
    WriteVehicleFuelLevel(c.handle, 1.0f);
  }
  EXPECT_EQ(s.GameFuelLevel("car"), 65.0f) << "writes through a wrong handle must be dropped";

  // A freed slot keeps its generation under the top bit; neither form of the handle
  // reaches the object, which the game still holds.
  const uint8_t* object = s.world().pool.Object(car);
  s.RemoveVehicle("car");
  for (int32_t handle : {car, index << 8 | (generation | 0x80)}) {
    EXPECT_EQ(LookupVehicleObject(handle), nullptr) << handle;
    WriteVehicleFuelLevel(handle, 1.0f);
  }
  EXPECT_EQ(Get<float>(object + sim::OffsetsForBuild(30).fuelLevel), 65.0f);
}

}  // namespace
