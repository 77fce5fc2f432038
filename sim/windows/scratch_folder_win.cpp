// On Windows the checker's folder is removed when the check ends; a stopped console
// program gets no signal to clean up on.
#include "settings_check/scratch_folder.h"

namespace sim {

void RemoveOnStopSignals(const std::filesystem::path&, const std::filesystem::path&) {}

}  // namespace sim
