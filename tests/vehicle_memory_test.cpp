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

// Many sequences in one pass, more than there are buckets (so buckets are shared):
// each found at its first occurrence, wherever it lies (in the vector steps or in the
// last bytes), an absent one not at all, however many near matches come first.
TEST(PatternScan, EverySequenceInOnePass) {
  struct Wanted {
    std::vector<uint8_t> bytes;
    std::string mask;
  };
  std::vector<Wanted> wanted;
  for (uint8_t i = 0; i < 12; ++i) {
    // Distinct sequences sharing their first bytes, some with masked bytes.
    wanted.push_back({{0x4C, 0x8B, static_cast<uint8_t>(0x05 + i), 0, 0, 0x41, static_cast<uint8_t>(0x30 + i), 0xC3},
                      i % 3 == 0 ? "xxx??xxx" : "xxxxxxxx"});
  }
  std::vector<uint8_t> image(6000, 0x90);
  // Near matches of every sequence everywhere: all but the last byte.
  for (size_t at = 0; at + 8 < 3000; at += 9) {
    const Wanted& w = wanted[(at / 9) % wanted.size()];
    std::copy(w.bytes.begin(), w.bytes.end() - 1, image.begin() + static_cast<std::ptrdiff_t>(at));
  }
  const std::vector<size_t> places = {3001, 3100, 3163, 4000, 4001 + 8, 4100, 5000, 5990, 5970, 3500, 3050};
  for (size_t i = 0; i < places.size(); ++i)
    std::copy(wanted[i].bytes.begin(), wanted[i].bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(places[i]));
  // A second, later occurrence of the first: the first is the one found.
  std::copy(wanted[0].bytes.begin(), wanted[0].bytes.end(), image.begin() + 5900);

  std::vector<CodePattern> patterns;
  for (const Wanted& w : wanted) patterns.push_back({w.bytes.data(), w.mask.c_str()});
  std::vector<const uint8_t*> found(patterns.size());
  FindPatternsIn(image.data(), image.size(), patterns.data(), patterns.size(), found.data());
  for (size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(i);
    const std::ptrdiff_t expected = i < places.size() ? static_cast<std::ptrdiff_t>(places[i]) : -1;
    EXPECT_EQ(found[i] == nullptr ? -1 : found[i] - image.data(), expected);
    // The same as a scan for it alone.
    EXPECT_EQ(FindPatternIn(image.data(), image.size(), wanted[i].bytes.data(), wanted[i].mask.c_str()), found[i]);
  }
}

// The vector pass takes 64 positions a step and leaves the last few to a byte loop;
// each sequence is looked for by two of its fixed bytes up to eight apart, or by one
// where no two lie that close. A sequence at every place within a step and against the
// end of the image is found, its second anchor byte in the next step included, and so
// is one whose fixed bytes lie too far apart to pair, in the same pass.
TEST(PatternScan, EveryPlaceInAStep) {
  const std::vector<uint8_t> apart = {0xC7, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x3D};
  const std::vector<CodePattern> patterns = {{Pool.data(), PoolMask}, {apart.data(), "x?????????x"}};
  for (size_t which = 0; which < patterns.size(); ++which) {
    const std::vector<uint8_t>& bytes = which == 0 ? Pool : apart;
    for (size_t at = 0; at < 140; ++at) {
      for (size_t after : {0, 1, 70}) {
        std::vector<uint8_t> image(at + bytes.size() + after, 0x90);
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        std::array<const uint8_t*, 2> found = {};
        FindPatternsIn(image.data(), image.size(), patterns.data(), patterns.size(), found.data());
        SCOPED_TRACE(testing::Message() << "sequence " << which << " at " << at << ", " << after << " bytes after");
        EXPECT_EQ(found[which], image.data() + at);
        EXPECT_EQ(found[1 - which], nullptr);
      }
    }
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
    sim::Sim s = ProbeCar({{"entityPool", false}, {"hostEntityLookup", false}});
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
    uint32_t topGear;    // 0: none in the row
    const char* build;   // null: no name
    bool certain;
  } cases[] = {
      {0, 0x758, 0x796, "1.0.335.2", true},      {3, 0x758, 0x796, "1.0.350.1", true},
      {4, 0x768, 0x7A6, "1.0.372.2", true},      {27, 0x788, 0x7C6, "1.0.877.1", true},
      {31, 0x7A8, 0x7E6, "1.0.1011.1", true},    {32, 0, 0, "1.0.1032.1", true},
      {35, 0x7B8, 0x7F6, "1.0.1103.2", true},    {45, 0x7F4, 0x836, "1.0.1493.1", true},
      {46, 0x834, 0x876, "1.0.1604.0", true},    {49, 0x834, 0x876, "1.0.1604.1", true},
      {50, 0x834, 0, "1.0.1737.0", true},        {58, 0x834, 0, "1.0.1868.4", true},
      {59, 0x834, 0, "1.0.2060.0", true},        {64, 0x834, 0, "1.0.2189.0", true},
      {65, 0x834, 0, "1.0.2215.0", true},        {76, 0x834, 0, "1.0.2628.2", true},
      {78, 0x834, 0, "1.0.2699.0", true},        {79, 0x834, 0, "1.0.2699.16", true},
      {83, 0x834, 0, "1.0.2944.0", true},        {84, 0, 0, "1.0.3028.0", true},
      {85, 0x844, 0x886, "1.0.3095.0", true},    {87, 0x844, 0x886, "1.0.3258.0", true},
      {92, 0x844, 0x886, "1.0.3407.0", true},    {95, 0x844, 0x886, "1.0.3504.0", true},
      {99, 0x844, 0x886, "1.0.3717.0", true},    {100, 0x844, 0x886, "1.0.3725.0", false},
      {102, 0x844, 0x886, "1.0.3788.0", false},  {103, 0, 0, nullptr, false},
      {1000, 0, 0, nullptr, false},              {1001, 0x844, 0x886, "1.0.811.8", true},
      {1004, 0x844, 0x886, "1.0.814.9", false},  {1006, 0x844, 0x886, "1.0.889.19", true},
      {1010, 0x844, 0x886, "1.0.1013.33", false}, {1011, 0, 0, nullptr, false},
      {-1, 0, 0, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const VehicleFieldOffsets* row = OffsetsForVersion(c.version);
    EXPECT_EQ(row ? row->fuelLevel : 0u, c.fuelLevel);
    EXPECT_EQ(row ? row->tankFlag : 0u, c.topGear);
    const BuildName name = BuildNameForVersion(c.version);
    EXPECT_EQ(name.name ? std::string(name.name) : "", c.build ? std::string(c.build) : "");
    EXPECT_EQ(name.certain, c.certain);
  }
}

// Through the host's lookup and through the pool walk alike.
TEST(VehicleFields, NeutralForHandlesThatNameNoLiveObject) {
  for (const bool hostLookup : {true, false}) {
    SCOPED_TRACE(hostLookup ? "host lookup" : "pool walk");
    sim::Sim s = ProbeCar({{"hostEntityLookup", hostLookup}});
    const int32_t car = s.vehicle("car").handle;
    const int32_t index = car >> 8;
    const int32_t generation = car & 0xFF;
    ASSERT_LT(generation, 0x80);
    ASSERT_EQ(ReadVehicleFuelLevel(car), 65.0f);
    EXPECT_EQ(VehicleMemory.lookup, hostLookup ? EntityLookup::Host : EntityLookup::Pool);

    const struct {
      const char* name;
      int32_t handle;
    } live[] = {
        {"next generation", index << 8 | (generation + 1)},
        {"generation with the top bit", index << 8 | (generation | 0x80)},
        {"negative index", static_cast<int32_t>(0x80000000u) | generation},
        // The pool's slot flags end at its capacity: the walk must not read past them.
        {"index past the pool", static_cast<int32_t>(sim::PoolCapacity) << 8 | generation},
        {"index far past the pool", 0x7FFFFF << 8 | generation},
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
}

// A pool whose own header is not a pool's (a capacity or an item size no pool has)
// is not walked.
TEST(VehicleFields, ThePoolWalkKeepsToThePoolsBounds) {
  const struct {
    const char* name;
    size_t at;  // in the pool's header
    uint32_t value;
  } cases[] = {
      {"a capacity past every handle's index", 16, 0x80000000u},
      {"an item size too small for the object's address", 20, 8},
      {"a negative item size", 20, 0xFFFFFFF0u},
      {"an item size of a whole page and more", 20, 0x2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s = ProbeCar({{"hostEntityLookup", false}});
    const int32_t car = s.vehicle("car").handle;
    ASSERT_NE(LookupVehicleObject(car), nullptr);
    auto* header = const_cast<uint8_t*>(s.world().pool.PoolHeader());
    Put(header + c.at, c.value);
    EXPECT_EQ(LookupVehicleObject(car), nullptr);
  }
}

// ---- A drive on each build, through the real plug-in.

// The car drives for a few seconds, its engine at full load unless the car gives its values.
sim::Sim Drive(json extra, json car = json::object()) {
  car["engine"] = true;
  car["engineA"] = car.value("engineA", 1.0);
  car["engineB"] = car.value("engineB", 1.0);
  car["fuelLevel"] = car.value("fuelLevel", 60.0);
  return sim::Sim(CarScenario(car, {{{"wait", 3000}}}, std::move(extra)));
}

float TankLitres(const sim::Sim& s) {
  return FloatDecor(s, "car", "CC_fInfluenceShouting") * FloatDecor(s, "car", "CC_fInfluenceDirectThreat");
}

// Every modelled build through the host's lookup (the fuel burnt at full throttle the
// same as on 3095), and the pool walk where the host lacks the lookup: on old builds,
// on 3095 (the original pool instruction) and on 3788 (its successor).
TEST(VehicleFields, TheGamesLevelFollowsTheTankOnEveryModelledBuild) {
  float burnt3095 = 0.0f;
  {
    sim::Sim s = Drive({{"gameVersion", 85}});
    ASSERT_TRUE(s.Run()) << *s.Error();
    burnt3095 = 1.0f - FloatDecor(s, "car", "CC_fInfluenceDirectThreat");
  }
  for (const sim::ModelBuild& build : sim::ModelBuilds()) {
    for (const bool hostLookup : {true, false}) {
      SCOPED_TRACE(std::string(build.name) + (hostLookup ? ", host lookup" : ", pool walk"));
      sim::Sim s = Drive({{"gameVersion", build.gameVersion}, {"hostEntityLookup", hostLookup}});
      ASSERT_TRUE(s.Run()) << *s.Error();
      const bool newer = build.gameVersion >= sim::FirstNewerVersion;
      if (!hostLookup && newer) {
        // Its pool's address is scrambled: only the host reaches its vehicles.
        EXPECT_EQ(VehicleMemory.safeMode, SafeModeReason::NoLookup);
        EXPECT_EQ(s.GameFuelLevel("car"), 60.0f);
        continue;
      }
      ASSERT_EQ(VehicleMemory.safeMode, SafeModeReason::None);
      EXPECT_EQ(VehicleMemory.lookup, hostLookup ? EntityLookup::Host : EntityLookup::Pool);
      EXPECT_EQ(FloatDecor(s, "car", "CC_fInfluenceShouting"), 60.0f) << "the capacity is the game's level";
      EXPECT_LT(FloatDecor(s, "car", "CC_fInfluenceDirectThreat"), 0.995f) << "fuel burns";
      EXPECT_FLOAT_EQ(s.GameFuelLevel("car"), TankLitres(s));
      EXPECT_TRUE(CallsWith(s, "AddTextComponentString", 0, UnknownGameText).empty());
      if (build.gameVersion >= 85) {
        EXPECT_FLOAT_EQ(1.0f - FloatDecor(s, "car", "CC_fInfluenceDirectThreat"), burnt3095);
      }
    }
  }
}

// Where the code or the table is missing, the other decides; where they disagree,
// where neither knows, where no lookup reaches the objects, where the offsets are not
// laid out as the game keeps them, or where the first values are not the game's,
// nothing in the vehicle's memory is written, the tank lives on its decorators and the
// player is told once. 84 (1.0.3028.0) has no row, so there the code decides alone
// and the model keeps 1604's layout (fuel 0x834, top gear 0x876, RPM 0x8B4).
TEST(VehicleFields, FallbackAndSafeMode) {
  struct Poke {
    size_t at = 0;  // 0: none
    uint32_t bits = 0;
  };
  constexpr uint32_t Health = 0x447A0000;  // 1000.0f
  const struct {
    const char* name;
    json extra;
    json car;
    SafeModeReason reason;
    FieldSource fuelSource;
    Poke poke = {};
  } cases[] = {
      {"1604 without the fuel sequence", {{"gameVersion", 46}, {"gameCode", {{"fuel", false}}}}, {},
       SafeModeReason::None, FieldSource::Table},
      {"1604 without any sequence",
       {{"gameVersion", 46}, {"gameCode", {{"fuel", false}, {"gears", false}, {"rpm", false}}}}, {},
       SafeModeReason::None, FieldSource::Table},
      {"1032, a build without a row", {{"gameVersion", 32}}, {}, SafeModeReason::None, FieldSource::Code},
      {"2944: the fuel level from both, the rest from the code", {{"gameVersion", 83}}, {}, SafeModeReason::None,
       FieldSource::Both},
      {"an electric car", {}, {{"fuelLevel", 0.0}, {"tankFlag", 1}}, SafeModeReason::None, FieldSource::Both},
      {"an empty tank", {}, {{"fuelLevel", 0.0}, {"tankFlag", 6}}, SafeModeReason::None, FieldSource::Both},
      {"code and table disagree", {{"gameVersion", 46}, {"gameCode", {{"gears", 0x900}}}}, {},
       SafeModeReason::Disagree, FieldSource::Both},
      {"a build without a row and without the RPM sequence", {{"gameVersion", 84}, {"gameCode", {{"rpm", false}}}}, {},
       SafeModeReason::FieldUnknown, FieldSource::Code},
      {"a displacement no field can have", {{"gameVersion", 84}, {"gameCode", {{"fuel", 0x7FFFFFFF}}}}, {},
       SafeModeReason::FieldUnknown, FieldSource::None},
      {"no entity pool and no host lookup", {{"entityPool", false}, {"hostEntityLookup", false}}, {},
       SafeModeReason::NoPool, FieldSource::Both},
      {"the newer edition without the host's lookup", {{"gameVersion", 1002}, {"hostEntityLookup", false}}, {},
       SafeModeReason::NoLookup, FieldSource::Both},
      // The reproductions of wrong offsets that passed before.
      {"3095: a fuel offset onto zero memory", {{"gameVersion", 85}, {"gameCode", {{"fuel", 4096}}}}, {},
       SafeModeReason::Disagree, FieldSource::Disagree},
      {"no row: a fuel offset onto zero memory", {{"gameVersion", 84}, {"gameCode", {{"fuel", 4096}}}}, {},
       SafeModeReason::Layout, FieldSource::Code},
      {"3095: 1604's fuel offset, onto the tank's health", {{"gameVersion", 85}, {"gameCode", {{"fuel", 0x834}}}}, {},
       SafeModeReason::Disagree, FieldSource::Disagree},
      {"no row: a fuel offset 4 bytes low onto 1000.0", {{"gameVersion", 84}, {"gameCode", {{"fuel", 0x830}}}}, {},
       SafeModeReason::Implausible, FieldSource::Code, {0x830, Health}},
      {"no row: an RPM offset onto an integer", {{"gameVersion", 84}, {"gameCode", {{"rpm", 0x8A0}}}}, {},
       SafeModeReason::Implausible, FieldSource::Code, {0x8A0, 123456}},
      {"a vehicle of zeros", {}, {{"fuelLevel", 0.0}, {"tankFlag", 0}, {"engineA", 0.0}, {"engineB", 0.0}},
       SafeModeReason::Implausible, FieldSource::Both},
      {"a fuel level past 1000 L", {}, {{"fuelLevel", 5000.0}}, SafeModeReason::Implausible, FieldSource::Both},
      {"a top gear of 64", {}, {{"tankFlag", 64}}, SafeModeReason::Implausible, FieldSource::Both},
      // The RPM runs from 0 to 1, the throttle from -1 (full reverse) to 1.
      {"an RPM below 0", {}, {{"engineA", -0.25}}, SafeModeReason::Implausible, FieldSource::Both},
      {"a throttle past 1", {}, {{"engineB", 1.5}}, SafeModeReason::Implausible, FieldSource::Both},
      {"a throttle below -1", {}, {{"engineB", -1.5}}, SafeModeReason::Implausible, FieldSource::Both},
      {"full reverse throttle at idle", {}, {{"engineA", 0.0}, {"engineB", -1.0}}, SafeModeReason::None,
       FieldSource::Both},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Sim s = Drive(c.extra, c.car);
    const int32_t handle = s.vehicle("car").handle;
    uint8_t* object = s.world().pool.Object(handle);
    if (c.poke.at != 0) Put(object + c.poke.at, c.poke.bits);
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

// Every vehicle's first values are checked: a later one that fails still ends the
// load's use of vehicle memory, and nothing more is written to either vehicle.
TEST(VehicleFields, ALaterVehicleThatFailsEndsTheUseOfMemory) {
  json scenario = CarScenario({{"engine", true}, {"engineA", 1.0}, {"engineB", 1.0}, {"fuelLevel", 60.0}},
                              {{{"wait", 1000}}, {{"leave", true}}, {{"enter", "van"}}, {{"wait", 1000}}});
  scenario["vehicles"].push_back({{"name", "van"}, {"fuelLevel", 60.0}, {"engineA", 1.5}, {"engineB", 1.0}});
  sim::Sim s(scenario);
  ASSERT_TRUE(s.Step() && s.Step()) << *s.Error();  // in the car for a second
  EXPECT_EQ(VehicleMemory.safeMode, SafeModeReason::None);
  const float carLevel = s.GameFuelLevel("car");
  EXPECT_LT(carLevel, 60.0f) << "the first car's level follows its tank";
  ASSERT_TRUE(s.Run()) << *s.Error();
  EXPECT_EQ(VehicleMemory.safeMode, SafeModeReason::Implausible);
  EXPECT_EQ(VehicleMemory.failedVehicleNumber, 2u);
  EXPECT_EQ(VehicleMemory.failedFields, FieldBit(VehicleField::EngineA));
  EXPECT_TRUE(VehicleMemory.plausible) << "the first vehicle passed";
  EXPECT_EQ(s.GameFuelLevel("van"), 60.0f);
  EXPECT_EQ(s.GameFuelLevel("car"), carLevel) << "nothing written after safe mode began";
}

}  // namespace
