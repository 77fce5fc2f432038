// The settings checker on arbitrary files (UTF-16, invalid UTF-8, anything): it
// reads every file, shows every byte it prints (texts up to where the game stops
// reading them), and its --save writes a file that loads back to the same settings.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "config/settings.h"
#include "config/settings_file.h"
#include "fuzz_checks.h"
#include "run/sim.h"
#include "settings_check/settings_check.h"

namespace {

void Put(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
}

// Every setting the file gives, as one text to compare.
std::string LoadedSettings() {
  std::string all;
  for (const IntSettingRow& row : IntSettingRows) all += std::string(row.key) + "=" + std::to_string(Config.*row.field) + "\n";
  for (const TextSettingRow& row : TextSettingRows) all += std::string(row.key) + "=" + Config.*row.field + "\n";
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& folder = fuzz::WorkFolder("tankora-fuzz-check");
  const std::string ini = (folder / "in.ini").string();
  const std::string saved = (folder / "saved.ini").string();
  Put(ini, data, size);

  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSettingsCheck({ini, saved, false}, out, err);
  // A file that is no settings file is refused in one line, before any report.
  if (status == 2 && err.str().find(" is not a settings file: ") != std::string::npos) {
    fuzz::Require(out.str().empty() && err.str().find('\n') == err.str().size() - 1, "a refusal is one line", err.str());
    return 0;
  }
  fuzz::Require(status == 0, "every settings file is checked and saved", err.str());
  const std::string report = out.str();
  for (const char c : report) {
    fuzz::Require(c == '\n' || static_cast<unsigned char>(c) >= 0x20, "the report has no invisible bytes", report);
  }
  const std::string loaded = LoadedSettings();

  // The saved file, as the next game start reads it: a fresh plug-in loads it.
  std::ifstream savedFile(saved, std::ios::binary);
  sim::Scenario next;
  next.source = "saved settings";
  next.pluginDir = (folder / "next").string();
  next.ini = std::string(std::istreambuf_iterator<char>(savedFile), {});
  sim::SimOptions options;
  options.keepTrace = false;
  sim::Sim host(next, options);
  LoadSettings();
  fuzz::Require(LoadedSettings() == loaded, "the saved file loads back to the same settings", loaded);
  return 0;
}
