// The script context on Windows fibers: the host's thread becomes a fiber on first
// use, and each script context is a fiber of its own with the requested stack.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// winbase.h defines Yield() away; ScriptContext has a member of that name.
#undef Yield

#include <stdexcept>

#include "run/script_context.h"

namespace sim {

struct ScriptContext::Impl {
  void* hostFiber = nullptr;
  void* scriptFiber = nullptr;
  void (*body)(void*) = nullptr;
  void* arg = nullptr;
  bool started = false;
  bool finished = false;
};

namespace {

// The host thread's own fiber, made on first use.
thread_local void* HostFiber = nullptr;

// A fiber's function must never return (that would end the thread), so after the
// body it hands control back to the host for good.
void WINAPI FiberEntry(void* parameter) {
  auto* c = static_cast<ScriptContext::Impl*>(parameter);
  // The body catches everything itself; nothing may leave a context's first frame.
  c->body(c->arg);
  c->finished = true;
  SwitchToFiber(c->hostFiber);
}

}  // namespace

ScriptContext::ScriptContext(void (*body)(void*), void* arg, size_t stackBytes) : impl_(new Impl) {
  impl_->body = body;
  impl_->arg = arg;
  impl_->scriptFiber = CreateFiber(stackBytes, FiberEntry, impl_.get());
  if (impl_->scriptFiber == nullptr) throw std::runtime_error("CreateFiber failed");
}

ScriptContext::~ScriptContext() {
  if (impl_->scriptFiber != nullptr) DeleteFiber(impl_->scriptFiber);
}

void ScriptContext::Resume() {
  if (impl_->finished) return;
  if (HostFiber == nullptr) {
    HostFiber = ConvertThreadToFiber(nullptr);
    if (HostFiber == nullptr) throw std::runtime_error("ConvertThreadToFiber failed");
  }
  impl_->hostFiber = HostFiber;
  impl_->started = true;
  SwitchToFiber(impl_->scriptFiber);
}

void ScriptContext::Yield() { SwitchToFiber(impl_->hostFiber); }

bool ScriptContext::Finished() const { return impl_->finished; }
bool ScriptContext::Started() const { return impl_->started; }

}  // namespace sim
