// The report's reading of callgrind dumps: the harness's own cost is taken out of the
// total, a call's inclusive cost is not counted as the caller's own, and compressed
// names are followed.
#include "callgrind_dump.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// FuelTick() costs 300 + 40 itself and calls the wrapper (75 inclusive); the wrapper
// costs 35 + 5 itself and 20 in an inlined header, and calls memcpy (15); Burn() costs
// 575. Total 990, of it 60 in the harness.
constexpr const char* Compressed = R"(version: 1
creator: callgrind-3.19.0
events: Ir
desc: Trigger: Client Request: case:frames
summary: 990
fl=(1) /x/src/fuel/fuel_tick.cpp
fn=(1) FuelTick()
10 300
cfl=(2) /x/bench/hooks.cpp
cfn=(2) __wrap_nativeCall
calls=3 5
11 75
12 40
fl=(2)
fn=(2)
5 35
fi=(3) /usr/include/c++/12/bits/stl_vector.h
7 20
fe=(2)
8 5
cfl=(4) /lib/libc.so.6
cfn=(4) memcpy
calls=1 0
9 15
fl=(4)
fn=(4)
0 15
fl=(1)
fn=(3) Burn()
20 575
)";

constexpr const char* Plain = R"(events: Ir
desc: Trigger: Client Request: case:frames
summary: 990
fl=/x/src/fuel/fuel_tick.cpp
fn=FuelTick()
10 300
cfl=/x/bench/hooks.cpp
cfn=__wrap_nativeCall
calls=3 5
11 75
12 40
fl=/x/bench/hooks.cpp
fn=__wrap_nativeCall
5 35
fi=/usr/include/c++/12/bits/stl_vector.h
7 20
fe=/x/bench/hooks.cpp
8 5
cfl=/lib/libc.so.6
cfn=memcpy
calls=1 0
9 15
fl=/lib/libc.so.6
fn=memcpy
0 15
fl=/x/src/fuel/fuel_tick.cpp
fn=Burn()
20 575
)";

TEST(CallgrindDump, HarnessCostLeftOutOfThePluginsShare) {
  for (const char* text : {Compressed, Plain}) {
    SCOPED_TRACE(text == Compressed ? "compressed names" : "plain names");
    std::istringstream in(text);
    const bench::DumpCost cost = bench::ParseDump(in, "bench/hooks.cpp");
    EXPECT_EQ(cost.label, "case:frames");
    EXPECT_EQ(cost.total, 990u);
    EXPECT_EQ(cost.harness, 60u);
    EXPECT_EQ(cost.PluginOnly(), 930u);
  }
}

}  // namespace
