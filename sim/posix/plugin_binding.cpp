// Linux: the plug-in is linked into the host; loading it is running its set-up and
// its entry.
#include "core/entry.h"
#include "run/sim.h"

namespace sim {

PluginBinding TankoraPlugin() { return {&PluginSetUp, &PluginEntry}; }

}  // namespace sim
