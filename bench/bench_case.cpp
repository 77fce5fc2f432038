// Loading and running benchmark cases in the headless host.
#include "bench_case.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <stdexcept>

#include "run/sim.h"
#include "settings_check/default_ini.h"

namespace bench {
namespace {

using nlohmann::json;

constexpr int32_t StationSpacing = 200;  // metres between stations of the grid, unless given
constexpr int32_t StationsPerRow = 10;

// count stations on a grid from the given corner, in the file's own format:
// "coords07=(  100|  -20|    0)".
std::string StationLines(int32_t count, const json& from, int32_t spacing) {
  // Stations fill rows of StationsPerRow along x, then step in y. From (1000, 1000, 0) with
  // spacing 200, station 23 is column 3 of row 2, so it lands at x = 1600, y = 1400; z is the same
  // for all.
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = from.at(0).get<int32_t>() + (i % StationsPerRow) * spacing;
    const int32_t y = from.at(1).get<int32_t>() + (i / StationsPerRow) * spacing;
    const int32_t z = from.at(2).get<int32_t>();
    char line[64];
    // %5d is a least width, not a limit. With a two-digit index and three numbers of 11 characters
    // the line is 48 characters, which the buffer still holds.
    std::snprintf(line, sizeof line, "coords%02d=(%5d|%5d|%5d)\r\n", i, x, y, z);
    text += line;
  }
  return text;
}

uint32_t FrameOf(const json& line) { return line.at("f").get<uint32_t>(); }

}  // namespace

// RunCase labels its dumps with this text and the report looks them up with it, so both sides get
// the same key. The return after the switch serves only values outside the enumerators.
const char* CollectLabel(Collect what) {
  switch (what) {
    case Collect::Frames: return "frames";
    case Collect::FuelTicks: return "fuel";
    case Collect::SlowTicks: return "slow";
  }
  return "?";
}

BenchCase LoadCase(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  try {
    const json doc = json::parse(in);
    BenchCase c;
    c.id = file.stem().string();
    c.name = doc.at("name").get<std::string>();
    c.scenario = doc.at("scenario");
    if (doc.contains("stations")) {
      // doc is const, and operator[] on a const json must not be given a missing key, hence the
      // contains check first.
      const json& stations = doc["stations"];
      const int32_t count = stations.at("count").get<int32_t>();
      // A hundred stations use indices 00 to 99, which keeps every key at two digits.
      if (count < 0 || count > 100) throw std::runtime_error("stations: count must be 0 to 100");
      const int32_t spacing = stations.value("spacing", StationSpacing);
      if (spacing < 1 || spacing > 10000) throw std::runtime_error("stations: spacing must be 1 to 10000");
      std::string ini = c.scenario.value("ini", std::string());
      // Without a line end here, the section header would be glued to the last line of the
      // scenario's own text.
      if (!ini.empty() && ini.back() != '\n') ini += "\r\n";
      c.scenario["ini"] = ini + "[STATIONS]\r\n" + StationLines(count, stations.at("from"), spacing);
    }
    if (doc.contains("scene")) {
      c.sceneText = doc["scene"].at("timeline").get<std::string>();
      c.needs = doc["scene"].at("needs").get<std::string>();
    }
    for (const json& step : doc.at("measure")) c.measure.push_back(step);
    if (c.measure.empty()) throw std::runtime_error("measure: no steps");
    // The object needs a name of its own: items() refers to it, and a temporary could be gone
    // before the loop runs.
    const json budgets = doc.value("budgets", json::object());
    for (const auto& [key, value] : budgets.items()) c.budgets[key] = value.get<double>();
    return c;
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

nlohmann::json FirstFrameScenario(int32_t stations) {
  std::string ini = DefaultSettingsText();
  if (ini.find("[STATIONS]") == std::string::npos) throw std::runtime_error("the default settings have no [STATIONS]");
  // The station lines are appended at the end of the text, so they belong to [STATIONS] only if no
  // other section header follows it. The search starts at the bracket itself, so the header does
  // not match its own line.
  if (ini.find("\n[", ini.rfind("[STATIONS]")) != std::string::npos)
    throw std::runtime_error("[STATIONS] is not the default settings' last section");
  if (!ini.empty() && ini.back() != '\n') ini += "\r\n";
  ini += StationLines(stations, json::array({1000, 1000, 0}), StationSpacing);
  return {{"description", "the first frame: the release's settings file with " + std::to_string(stations) + " stations"},
          {"ini", ini},
          {"vehicles", json::array({{{"name", "car"}, {"class", 4}, {"fuelLevel", 60.0}}})},
          {"steps", json::array({{{"wait", 100}}})}};
}

Series Summarize(const std::vector<uint32_t>& values) {
  Series s;
  s.count = values.size();
  if (values.empty()) return s;
  // Summing in 64 bits keeps a long series from overflowing; {2, 3, 7} gives mean 4 and max 7.
  s.mean = static_cast<double>(std::accumulate(values.begin(), values.end(), uint64_t{0})) /
           static_cast<double>(values.size());
  s.max = *std::max_element(values.begin(), values.end());
  return s;
}

// Each pass builds a new Sim, sets the scene, then applies the measured steps inside a window that
// collects one kind of cost. The first pass also supplies all the counts; the later two add only
// their dumps and the repeatability check.
CaseCounts RunCase(const BenchCase& c) {
  CaseCounts counts;
  size_t firstTraceSize = 0;
  for (Collect what : {Collect::Frames, Collect::FuelTicks, Collect::SlowTicks}) {
    sim::SimOptions options;
    options.keepTrace = true;
    sim::Sim s(c.scenario, options);
    s.Run();
    if (what == Collect::Frames) {
      counts.profileCallsAtLoad = ProfileCallsAtLoad();
      counts.allocationsAtLoad = AllocationsAtLoad();
    }
    if (s.Error()) throw std::runtime_error(c.id + ": setting the scene: " + *s.Error());
    // Frame number and trace length before the window opens are the baselines that keep the
    // scene's setup out of the counts.
    const uint32_t firstFrame = s.Frame();
    const size_t firstLine = s.TraceLines().size();

    OpenWindow(what);
    for (const json& step : c.measure)
      if (!s.Apply(step)) break;
    // The window is closed before the error check, so a failed step does not leave it open when
    // the exception is thrown.
    const TickCalls ticks = CloseWindow(c.id + ":" + CollectLabel(what));
    if (s.Error()) throw std::runtime_error(c.id + ": measured steps: " + *s.Error());

    const size_t traceSize = s.TraceLines().size() - firstLine;
    // Frames must stay first in the list, since its pass sets firstTraceSize. Only the number of
    // trace lines is compared, not their content.
    if (what != Collect::Frames) {
      if (traceSize != firstTraceSize) throw std::runtime_error(c.id + ": the runs differ; the case is not repeatable");
      continue;
    }
    firstTraceSize = traceSize;
    // A case without a scene has an empty sceneText, which find matches at once, so it counts as
    // reached.
    counts.sceneReached = s.Timeline().find(c.sceneText) != std::string::npos;
    counts.frames = s.Frame() - firstFrame;
    // Every frame has a slot starting at zero, so frames without calls still lower the mean.
    std::vector<uint32_t> calls(counts.frames, 0);
    std::vector<uint32_t> outsideTicks(counts.frames, 0);
    std::vector<uint32_t> screenQueries(counts.frames, 0);
    size_t tick = 0;  // the ticks' line ranges are in order
    for (size_t i = firstLine; i < s.TraceLines().size(); ++i) {
      const json line = json::parse(s.TraceLines()[i]);
      if (!line.contains("op")) continue;
      const uint32_t frame = FrameOf(line) - firstFrame;
      // With firstFrame 50 and 10 frames, a line of frame 60 gives index 10 and is dropped. A line
      // of frame 49 would wrap to a huge unsigned value and be dropped too.
      if (frame >= counts.frames) continue;
      ++calls[frame];
      while (tick < ticks.tickLines.size() && ticks.tickLines[tick].second <= i) ++tick;
      if (!(tick < ticks.tickLines.size() && ticks.tickLines[tick].first <= i)) ++outsideTicks[frame];
      if (line["op"] == "GetScreenResolution") ++screenQueries[frame];
    }
    counts.callsPerFrame = Summarize(calls);
    counts.callsPerFrameOutsideTicks = Summarize(outsideTicks);
    counts.screenQueriesPerFrame = Summarize(screenQueries);
    counts.callsPerFuelTick = Summarize(ticks.fuelTicks);
    counts.callsPerSlowTick = Summarize(ticks.slowTicks);
    counts.roadQueriesPerSlowTick = Summarize(ticks.roadQueriesPerSlowTick);
    counts.allocationsPerFrame = Summarize(ticks.allocationsPerFrame);
  }
  return counts;
}

// The report reads these keys by name, and divides the tick instructions by the count of the
// matching calls series, so renaming a key here means changing it there.
nlohmann::json CountsJson(const BenchCase& c, const CaseCounts& counts) {
  const auto series = [](const Series& s) { return json{{"count", s.count}, {"mean", s.mean}, {"max", s.max}}; };
  return {{"id", c.id},
          {"name", c.name},
          {"frames", counts.frames},
          {"sceneReached", counts.sceneReached},
          {"needs", c.needs},
          {"callsPerFrame", series(counts.callsPerFrame)},
          {"callsPerFrameOutsideTicks", series(counts.callsPerFrameOutsideTicks)},
          {"callsPerFuelTick", series(counts.callsPerFuelTick)},
          {"callsPerSlowTick", series(counts.callsPerSlowTick)},
          {"roadQueriesPerSlowTick", series(counts.roadQueriesPerSlowTick)},
          {"profileCallsAtLoad", counts.profileCallsAtLoad},
          {"allocationsPerFrame", series(counts.allocationsPerFrame)},
          {"allocationsAtLoad", counts.allocationsAtLoad},
          {"screenQueriesPerFrame", series(counts.screenQueriesPerFrame)},
          {"budgets", c.budgets}};
}

}  // namespace bench
