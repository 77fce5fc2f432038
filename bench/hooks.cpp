// Wrappers that the linker puts between the plug-in and the host (-Wl,--wrap, see
// CMakeLists.txt): callgrind collects while the plug-in's own code runs on the script
// context and stops inside every host call, so the game model's cost stays out. The
// plug-in itself is unchanged; outside valgrind the requests do nothing.
#include "hooks.h"

#include <valgrind/callgrind.h>

#include <cstdlib>
#include <new>
#include <string>

#include "platform/profile_text.h"
#include "run/host.h"

namespace bench {
namespace {

struct CollectState {
  Collect what = Collect::Frames;
  bool inScript = false;   // the plug-in's script runs (between its scriptWait calls)
  int hostDepth = 0;       // inside a host call
  bool inFuelTick = false;
  bool inSlowTick = false;
  bool collecting = false;  // callgrind starts with collection off (--collect-atstart=no)
  bool recording = false;
  TickCalls ticks;
  bool isLoading = false;  // ScriptMain has started and not yet waited
  uint32_t profileCallsAtLoad = 0;
  uint32_t allocationsAtLoad = 0;
  uint32_t allocationsThisFrame = 0;  // since the script last resumed
};
CollectState state;

// Callgrind only toggles, so the state is kept here.
void Update() {
  bool want = state.inScript && state.hostDepth == 0;
  if (state.what == Collect::FuelTicks) want = want && state.inFuelTick;
  if (state.what == Collect::SlowTicks) want = want && state.inSlowTick;
  if (want == state.collecting) return;
  CALLGRIND_TOGGLE_COLLECT;
  state.collecting = want;
}

struct HostCall {
  HostCall() {
    ++state.hostDepth;
    Update();
  }
  ~HostCall() {
    --state.hostDepth;
    Update();
  }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
};

size_t TraceSize() { return sim::ActiveHost ? sim::ActiveHost->TraceLines().size() : 0; }

// Trace lines from the given one on that name the operation.
uint32_t CallsOf(const char* op, size_t from) {
  const std::string key = std::string("\"op\":\"") + op + "\"";
  uint32_t n = 0;
  const auto& lines = sim::ActiveHost->TraceLines();
  for (size_t i = from; i < lines.size(); ++i) n += lines[i].find(key) != std::string::npos;
  return n;
}

// Runs one tick with its flag set and records its trace lines (and, when asked, the
// calls of one operation among them). The bookkeeping counts as a host call, so that
// callgrind leaves it out.
template <typename Tick>
void MeasuredTick(bool& flag, std::vector<uint32_t>& calls, Tick tick, const char* op = nullptr,
                  std::vector<uint32_t>* opCalls = nullptr) {
  size_t before = 0;
  {
    HostCall bookkeeping;
    before = TraceSize();
    flag = true;
  }
  tick();
  HostCall bookkeeping;
  flag = false;
  if (!state.recording) return;
  calls.push_back(static_cast<uint32_t>(TraceSize() - before));
  state.ticks.tickLines.emplace_back(before, TraceSize());
  if (op && opCalls && sim::ActiveHost) opCalls->push_back(CallsOf(op, before));
}

}  // namespace

uint32_t ProfileCallsAtLoad() { return state.profileCallsAtLoad; }
uint32_t AllocationsAtLoad() { return state.allocationsAtLoad; }

// Counted where callgrind would collect: the plug-in's own code on the script context.
void CountAllocation() {
  if (!state.inScript || state.hostDepth != 0) return;
  if (state.isLoading) {
    ++state.allocationsAtLoad;
  } else {
    ++state.allocationsThisFrame;
  }
}

void OpenWindow(Collect what) {
  state.what = what;
  state.ticks = {};
  state.recording = true;
  Update();
  CALLGRIND_ZERO_STATS;
}

TickCalls CloseWindow(const std::string& label) {
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  state.recording = false;
  return std::move(state.ticks);
}

}  // namespace bench

using bench::HostCall;
using bench::state;

// The real functions, under the names the linker gives them.
extern "C" {
void __real__Z10ScriptMainv();
void __real__Z8FuelTickv();
void __real__Z8SlowTickv();
void __real_scriptWait(uint32_t ms);
void __real_nativeInit(uint64_t hash);
void __real_nativePush64(uint64_t value);
uint64_t* __real_nativeCall();
int32_t __real_getGameVersion();
uint32_t __real__Z9TickCountv();

// ScriptMain(): the plug-in's script starts.
void __wrap__Z10ScriptMainv() {
  state.inScript = true;
  state.isLoading = true;
  state.profileCallsAtLoad = 0;
  state.allocationsAtLoad = 0;
  bench::Update();
  __real__Z10ScriptMainv();
}

// FuelTick() and SlowTick().
void __wrap__Z8FuelTickv() {
  bench::MeasuredTick(state.inFuelTick, state.ticks.fuelTicks, __real__Z8FuelTickv);
}
void __wrap__Z8SlowTickv() {
  bench::MeasuredTick(state.inSlowTick, state.ticks.slowTicks, __real__Z8SlowTickv, "TravelDistanceBetweenPoints",
                      &state.ticks.roadQueriesPerSlowTick);
}

// The script leaves the plug-in until the next frame; an unwinding unload leaves it
// for good.
void __wrap_scriptWait(uint32_t ms) {
  state.inScript = false;
  if (state.recording && !state.isLoading) state.ticks.allocationsPerFrame.push_back(state.allocationsThisFrame);
  state.isLoading = false;
  bench::Update();
  __real_scriptWait(ms);
  state.inScript = true;
  state.allocationsThisFrame = 0;
  bench::Update();
}

void __wrap_nativeInit(uint64_t hash) {
  HostCall call;
  __real_nativeInit(hash);
}
void __wrap_nativePush64(uint64_t value) {
  HostCall call;
  __real_nativePush64(value);
}
uint64_t* __wrap_nativeCall() {
  HostCall call;
  return __real_nativeCall();
}
int32_t __wrap_getGameVersion() {
  HostCall call;
  return __real_getGameVersion();
}
// TickCount().
uint32_t __wrap__Z9TickCountv() {
  HostCall call;
  return __real__Z9TickCountv();
}
}

// The private-profile calls, by their mangled names (asm labels: one returns a string,
// which a C declaration could not).
std::string RealProfileReadString(const char* path, const char* section, const char* key, const char* fallback) asm(
    "__real__Z17ProfileReadStringB5cxx11PKcS0_S0_S0_");
int32_t RealProfileReadInt(const char* path, const char* section, const char* key, int32_t fallback) asm(
    "__real__Z14ProfileReadIntPKcS0_S0_i");
bool RealProfileWriteString(const char* path, const char* section, const char* key, const char* value) asm(
    "__real__Z18ProfileWriteStringPKcS0_S0_S0_");
ProfileSection RealProfileReadSection(const char* path, const char* section) asm("__real__Z18ProfileReadSectionPKcS0_");

namespace bench {
namespace {
void CountProfileCall() {
  if (state.isLoading) ++state.profileCallsAtLoad;
}
}  // namespace
}  // namespace bench

std::string WrapProfileReadString(const char* path, const char* section, const char* key, const char* fallback) asm(
    "__wrap__Z17ProfileReadStringB5cxx11PKcS0_S0_S0_");
std::string WrapProfileReadString(const char* path, const char* section, const char* key, const char* fallback) {
  bench::CountProfileCall();
  return RealProfileReadString(path, section, key, fallback);
}
int32_t WrapProfileReadInt(const char* path, const char* section, const char* key, int32_t fallback) asm(
    "__wrap__Z14ProfileReadIntPKcS0_S0_i");
int32_t WrapProfileReadInt(const char* path, const char* section, const char* key, int32_t fallback) {
  bench::CountProfileCall();
  return RealProfileReadInt(path, section, key, fallback);
}
bool WrapProfileWriteString(const char* path, const char* section, const char* key, const char* value) asm(
    "__wrap__Z18ProfileWriteStringPKcS0_S0_S0_");
bool WrapProfileWriteString(const char* path, const char* section, const char* key, const char* value) {
  bench::CountProfileCall();
  return RealProfileWriteString(path, section, key, value);
}
ProfileSection WrapProfileReadSection(const char* path, const char* section) asm("__wrap__Z18ProfileReadSectionPKcS0_");
ProfileSection WrapProfileReadSection(const char* path, const char* section) {
  bench::CountProfileCall();
  return RealProfileReadSection(path, section);
}

// Every heap allocation of the program goes through these; the plug-in's own (on the
// script context, outside host calls) are counted.
namespace {
void* Allocate(std::size_t size, std::size_t alignment, bool isNothrow) {
  bench::CountAllocation();
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size == 0 ? 1 : size);
  } else if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0) {
    p = nullptr;
  }
  if (p == nullptr && !isNothrow) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size, 0, false); }
void* operator new[](std::size_t size) { return Allocate(size, 0, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a), false); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
