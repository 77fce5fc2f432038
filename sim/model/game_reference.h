// What a modder needs to know of the game model beyond the scenario format: vehicle
// classes, the vehicle fields by game build, the decorators. For --help and the
// timeline.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// "Helicopters" for 15; "unknown" outside 0 to 21.
const char* VehicleClassName(int32_t vehicleClass);

// The --help section on the game model's numbers and names.
std::string ReferenceHelpText();

}  // namespace sim
