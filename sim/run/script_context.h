// The plug-in's script context: its own stack, entered from the host once per frame
// and left at each scriptWait. Linux: ucontext (sim/posix); Windows: fibers.
#pragma once

#include <cstddef>
#include <memory>

namespace sim {

// Thrown inside the script context to unwind the plug-in's stack on unload; only
// the context's entry catches it.
struct ScriptUnwind {};

class ScriptContext {
 public:
  // body runs on the new context at the first Resume.
  ScriptContext(void (*body)(void* arg), void* arg, size_t stackBytes);
  ~ScriptContext();
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  // Host side: runs the context until it yields or its body ends.
  void Resume();
  // Script side: back to the host; returns at the next Resume.
  void Yield();
  bool Finished() const;
  bool Started() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
