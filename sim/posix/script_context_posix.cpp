// The script context on ucontext, with the sanitizer's fiber-switch annotations so
// AddressSanitizer follows the stack switches.
#include "run/script_context.h"

#include <ucontext.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TANKORA_SIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TANKORA_SIM_ASAN 1
#endif
#endif

#ifdef TANKORA_SIM_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace sim {

// Must stay at one address, and the stack must keep its size once the context is made: Entry
// receives this address and uc_stack points into the vector.
struct ScriptContext::Impl {
  ucontext_t host{};
  ucontext_t script{};
  std::vector<char> stack;
  void (*body)(void*) = nullptr;
  void* arg = nullptr;
  bool started = false;
  bool finished = false;
#ifdef TANKORA_SIM_ASAN
  void* hostFakeStack = nullptr;
  void* scriptFakeStack = nullptr;
  // The bounds of the stack that resumed the script, learned on arrival there and needed to
  // announce the switch back.
  const void* hostStackBottom = nullptr;
  size_t hostStackSize = 0;
#endif
};

namespace {

void SwitchToScript(ScriptContext::Impl& c) {
#ifdef TANKORA_SIM_ASAN
  __sanitizer_start_switch_fiber(&c.hostFakeStack, c.stack.data(), c.stack.size());
#endif
  // A return of 0 comes only once the script has switched back, by yielding or finishing.
  if (swapcontext(&c.host, &c.script) != 0) throw std::runtime_error("swapcontext to the script failed");
#ifdef TANKORA_SIM_ASAN
  __sanitizer_finish_switch_fiber(c.hostFakeStack, nullptr, nullptr);
#endif
}

void SwitchToHost(ScriptContext::Impl& c, bool leavingForGood) {
#ifdef TANKORA_SIM_ASAN
  // A null save slot tells the sanitizer that this stack is done with, so it frees the script's
  // fake stack.
  __sanitizer_start_switch_fiber(leavingForGood ? nullptr : &c.scriptFakeStack, c.hostStackBottom, c.hostStackSize);
#else
  (void)leavingForGood;
#endif
  swapcontext(&c.script, &c.host);
#ifdef TANKORA_SIM_ASAN
  __sanitizer_finish_switch_fiber(c.scriptFakeStack, &c.hostStackBottom, &c.hostStackSize);
#endif
}

// makecontext passes int arguments, so the pointer comes in halves: 0x7F1234567890 arrives as hi
// 0x7F12 and lo 0x34567890.
void Entry(unsigned hi, unsigned lo) {
  auto* c = reinterpret_cast<ScriptContext::Impl*>(static_cast<uintptr_t>(hi) << 32 | static_cast<uintptr_t>(lo));
#ifdef TANKORA_SIM_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &c->hostStackBottom, &c->hostStackSize);
#endif
  // The body catches everything itself; nothing may leave a context's first frame.
  c->body(c->arg);
  // Set before the switch, which never comes back: Resume refuses a finished context.
  c->finished = true;
  SwitchToHost(*c, true);
}

}  // namespace

ScriptContext::ScriptContext(void (*body)(void*), void* arg, size_t stackBytes) : impl_(new Impl) {
  impl_->body = body;
  impl_->arg = arg;
  impl_->stack.resize(stackBytes);
  if (getcontext(&impl_->script) != 0) throw std::runtime_error("getcontext failed");
  impl_->script.uc_stack.ss_sp = impl_->stack.data();
  impl_->script.uc_stack.ss_size = impl_->stack.size();
  // With no successor context, returning from Entry would end the thread, hence its final switch
  // to the host.
  impl_->script.uc_link = nullptr;
  const auto p = reinterpret_cast<uintptr_t>(impl_.get());
  makecontext(&impl_->script, reinterpret_cast<void (*)()>(Entry), 2, static_cast<unsigned>(p >> 32),
              static_cast<unsigned>(p & 0xFFFFFFFFu));
}

// Frees the stack without running destructors of objects still on it; Host::Unload first resumes a
// suspended script to unwind it.
ScriptContext::~ScriptContext() = default;

void ScriptContext::Resume() {
  if (impl_->finished) return;
  impl_->started = true;
  SwitchToScript(*impl_);
}

// Call only on the script's stack; it returns at the next Resume.
void ScriptContext::Yield() { SwitchToHost(*impl_, false); }

bool ScriptContext::Finished() const { return impl_->finished; }
bool ScriptContext::Started() const { return impl_->started; }

}  // namespace sim
