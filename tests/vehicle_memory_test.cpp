// Vehicle memory: the entity-pool scan, handle lookup and the fields by game build.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "fuel/fuel_state.h"
#include "fuel/fuel_tick.h"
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
    EXPECT_EQ(VehicleMemory.poolInstructionAt, pool.PatternOffset());
  }
  {
    sim::Sim s = ProbeCar({{"entityPool", false}});
    EXPECT_EQ(entityPoolAddress, nullptr);
    const int32_t car = s.vehicle("car").handle;
    WriteVehicleFuelLevel(car, 1.0f);
    EXPECT_EQ(ReadVehicleFuelLevel(car), 0.0f);
    EXPECT_EQ(ReadVehicleTankFlag(car), 0);
    EXPECT_EQ(ReadEngineFactorA(car), 0.0f);
    EXPECT_EQ(ReadEngineFactorB(car), 0.0f);
    EXPECT_EQ(s.GameFuelLevel("car"), 65.0f) << "a write without the pool must be dropped";
    EXPECT_EQ(VehicleMemory.safeMode, SafeModeReason::NoPool);
  }
}

// Every build the model knows: each field's offset is read from the game's code (after
// the decoys), agrees with the table where the table has the build, and the fields are
// read and written there.
TEST(VehicleFields, FoundInTheCodeOnEveryModelledBuild) {
  for (const sim::ModelBuild& build : sim::ModelBuilds()) {
    SCOPED_TRACE(build.name);
    sim::Sim s = ProbeCar({{"gameVersion", build.gameVersion}});
    const int32_t car = s.vehicle("car").handle;
    uint8_t* object = s.world().pool.Object(car);
    ASSERT_NE(object, nullptr);
    const sim::VehicleFieldOffsets& o = build.offsets;
    Put(object + o.fuelLevel, 12.5f);
    object[o.tankFlag] = 7;
    Put(object + o.engineFactorA, 0.75f);
    Put(object + o.engineFactorB, -0.5f);

    EXPECT_EQ(ReadVehicleFuelLevel(car), 12.5f);
    EXPECT_EQ(ReadVehicleTankFlag(car), 7);
    EXPECT_EQ(ReadEngineFactorA(car), 0.75f);
    EXPECT_EQ(ReadEngineFactorB(car), -0.5f);
    WriteVehicleFuelLevel(car, 33.0f);
    EXPECT_EQ(Get<float>(object + o.fuelLevel), 33.0f);
    EXPECT_EQ(object[o.tankFlag], 7) << "the write stays inside its field";

    ASSERT_EQ(VehicleMemory.safeMode, SafeModeReason::None);
    const bool inTable = OffsetsForVersion(build.gameVersion) != nullptr;
    const size_t expected[] = {o.fuelLevel, o.tankFlag, o.engineFactorA, o.engineFactorB};
    for (size_t i = 0; i < VehicleFieldCount; ++i) {
      EXPECT_EQ(VehicleMemory.fields[i].offset, expected[i]) << i;
      EXPECT_EQ(VehicleMemory.fields[i].source, inTable ? FieldSource::Both : FieldSource::Code) << i;
    }
  }
}

TEST(VehicleFields, TheTableKeyedOnTheHostsNumber) {
  const struct {
    int32_t version;
    uint32_t fuelLevel;  // 0: no row
    const char* build;   // null: no name
  } cases[] = {
      {0, 0x758, "1.0.335.2"},    {3, 0x758, "1.0.350.1"},   {4, 0x768, "1.0.372.2"},  {27, 0x788, "1.0.877.1"},
      {31, 0x7A8, "1.0.1011.1"},  {32, 0, "1.0.1032.1"},     {35, 0x7B8, "1.0.1103.2"}, {45, 0x7F4, "1.0.1493.1"},
      {46, 0x834, "1.0.1604.0"},  {49, 0x834, "1.0.1604.1"}, {50, 0, "1.0.1737.0"},    {58, 0, "1.0.1868.4"},
      {59, 0, "1.0.2060.0"},      {64, 0, "1.0.2189.0"},     {65, 0, nullptr},          {85, 0, nullptr},
      {-1, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const VehicleFieldOffsets* row = OffsetsForVersion(c.version);
    EXPECT_EQ(row ? row->fuelLevel : 0u, c.fuelLevel);
    const char* name = BuildNameForVersion(c.version);
    EXPECT_EQ(name ? std::string(name) : "", c.build ? std::string(c.build) : "");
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
  EXPECT_EQ(Get<float>(object + s.world().pool.Offsets().fuelLevel), 65.0f);
}

// ---- A drive on each build, through the real plug-in.

// The car drives with its engine at full load for a few seconds.
sim::Sim Drive(json extra, json car = json::object()) {
  car["engine"] = true;
  car["engineA"] = 1.0;
  car["engineB"] = 1.0;
  car["fuelLevel"] = car.value("fuelLevel", 60.0);
  return sim::Sim(CarScenario(car, {{{"wait", 3000}}}, std::move(extra)));
}

float TankLitres(const sim::Sim& s) {
  return FloatDecor(s, "car", "CC_fInfluenceShouting") * FloatDecor(s, "car", "CC_fInfluenceDirectThreat");
}

TEST(VehicleFields, TheGamesLevelFollowsTheTankOnEveryModelledBuild) {
  for (const sim::ModelBuild& build : sim::ModelBuilds()) {
    SCOPED_TRACE(build.name);
    sim::Sim s = Drive({{"gameVersion", build.gameVersion}});
    ASSERT_TRUE(s.Run()) << *s.Error();
    EXPECT_EQ(FloatDecor(s, "car", "CC_fInfluenceShouting"), 60.0f) << "the capacity is the game's level";
    EXPECT_LT(FloatDecor(s, "car", "CC_fInfluenceDirectThreat"), 0.995f) << "fuel burns";
    EXPECT_FLOAT_EQ(s.GameFuelLevel("car"), TankLitres(s));
    EXPECT_TRUE(CallsWith(s, "AddTextComponentString", 0, UnknownGameText).empty());
  }
}

// Where the code or the table is missing, the other decides; where they disagree,
// where neither knows, or where the first values are not the game's, nothing in the
// vehicle's memory is written, the tank lives on its decorators and the player is told
// once.
TEST(VehicleFields, FallbackAndSafeMode) {
  const struct {
    const char* name;
    json extra;
    json car;
    SafeModeReason reason;
    FieldSource fuelSource;
  } cases[] = {
      {"1604 without the fuel sequence", {{"gameVersion", 46}, {"gameCode", {{"fuel", false}}}}, {},
       SafeModeReason::None, FieldSource::Table},
      {"1604 without any sequence",
       {{"gameVersion", 46}, {"gameCode", {{"fuel", false}, {"gears", false}, {"rpm", false}}}}, {},
       SafeModeReason::None, FieldSource::Table},
      {"1032, a build without a row", {{"gameVersion", 32}}, {}, SafeModeReason::None, FieldSource::Code},
      {"code and table disagree", {{"gameVersion", 46}, {"gameCode", {{"gears", 0x900}}}}, {},
       SafeModeReason::Disagree, FieldSource::Both},
      {"a recent build without the RPM sequence", {{"gameCode", {{"rpm", false}}}}, {}, SafeModeReason::FieldUnknown,
       FieldSource::Code},
      {"a displacement no field can have", {{"gameCode", {{"fuel", 0x7FFFFFFF}}}}, {}, SafeModeReason::FieldUnknown,
       FieldSource::None},
      {"no entity pool", {{"entityPool", false}}, {}, SafeModeReason::NoPool, FieldSource::Code},
      {"a fuel level past 1000 L", {}, {{"fuelLevel", 5000.0}}, SafeModeReason::Implausible, FieldSource::Code},
      {"a top gear of 64", {}, {{"tankFlag", 64}}, SafeModeReason::Implausible, FieldSource::Code},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s = Drive(c.extra, c.car);
    const int32_t car = s.vehicle("car").handle;
    const uint8_t* object = s.world().pool.Object(car);
    const std::vector<uint8_t> before(object, object + sim::ObjectSize);
    const float spawned = s.GameFuelLevel("car");
    ASSERT_TRUE(s.Run()) << *s.Error();

    EXPECT_EQ(VehicleMemory.safeMode, c.reason);
    EXPECT_EQ(VehicleMemory.fields[static_cast<size_t>(VehicleField::FuelLevel)].source, c.fuelSource);
    const size_t notices = CallsWith(s, "AddTextComponentString", 0, UnknownGameText).size();
    if (c.reason == SafeModeReason::None) {
      EXPECT_FLOAT_EQ(s.GameFuelLevel("car"), TankLitres(s));
      EXPECT_EQ(notices, 0u);
    } else {
      EXPECT_EQ(std::vector<uint8_t>(object, object + sim::ObjectSize), before) << "vehicle memory untouched";
      EXPECT_EQ(s.GameFuelLevel("car"), spawned);
      EXPECT_EQ(FloatDecor(s, "car", "CC_fInfluenceShouting"), 64.25f) << "the default capacity";
      EXPECT_LT(FloatDecor(s, "car", "CC_fInfluenceDirectThreat"), 0.995f) << "the tank still burns";
      EXPECT_EQ(notices, 1u);
    }
  }
}

}  // namespace
