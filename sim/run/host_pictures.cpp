// The picture steps: "screenshot" writes NAME.png of the frame just drawn, "map" a
// map of the world now, "chart" the fuel chart of the run so far. Both builds of the
// host run them alike; only a host with pictures (Linux) writes the files.
#include <cstdio>
#include <stdexcept>

#include "pictures/pictures.h"
#include "run/host.h"

namespace sim {

namespace {

// " at 12.3 s", the time since the run's start.
std::string TimeSuffix(uint32_t ms) {
  char time[32];
  std::snprintf(time, sizeof time, " at %u.%u s", ms / 1000, ms % 1000 / 100);
  return time;
}

}  // namespace

void Host::WriteChart(const std::string& name, const std::filesystem::path& file) const {
  WriteChartPicture(chart_, name + TimeSuffix(chart_.LastMs()), file);
}

void Host::TakePicture(const std::string& kind, const nlohmann::json& step) {
  const std::string name = step.at(kind).get<std::string>();
  const bool screen = kind == "screenshot";
  if (screen && frame_ == 0)
    throw std::runtime_error("screenshot \"" + name +
                             "\": no frame has been drawn yet; run frames first (a \"wait\" step)");
  const std::string told = "> " + kind + " \"" + name + "\"";
  // Pictures go only where the command line asks for them.
  ++pictureSteps_;
  if (!PicturesAvailable()) {
    Note(told + ": not drawn (" + NoPicturesReason + ")");
    return;
  }
  if (options_.picturesDir.empty()) {
    Note(told + ": not drawn (--screenshots DIR draws the pictures into DIR)");
    return;
  }
  const std::filesystem::path folder = options_.picturesDir;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw std::runtime_error("could not make the picture folder " + folder.string() + ": " + error.message());
  const std::filesystem::path file = folder / (name.ends_with(".png") ? name : name + ".png");
  Note(told + " -> " + file.generic_string());
  if (screen) {
    WriteScreenPicture(game_->world(), file);
  } else if (kind == "chart") {
    WriteChart(name, file);
  } else {
    WriteMapPicture(game_->world(), name + TimeSuffix(now_ - scenario_.startTick), file,
                    step.contains("reach") ? step["reach"].get<double>() : 0.0);
  }
  ++picturesDrawn_;
}

}  // namespace sim
