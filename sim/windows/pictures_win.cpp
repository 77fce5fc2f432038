// The Windows build of the host draws no pictures: cairo is not part of it. Scenarios
// with picture steps still run, step for step as on Linux, without writing files.
#include <stdexcept>

#include "pictures/pictures.h"

namespace sim {

bool PicturesAvailable() { return false; }

void WriteScreenPicture(const World&, const std::filesystem::path&) {
  throw std::logic_error("this build of the host draws no pictures");
}

void WriteMapPicture(const World&, const std::string&, const std::filesystem::path&, double) {
  throw std::logic_error("this build of the host draws no pictures");
}

void WriteChartPicture(const FuelChart&, const std::string&, const std::filesystem::path&) {
  throw std::logic_error("this build of the host draws no pictures");
}

}  // namespace sim
