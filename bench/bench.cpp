// tankora-bench: what the plug-in costs the game per frame. `cases` runs benchmark
// cases in the headless host (under callgrind for instruction counts), `scan` times
// the scan of the game's code (every sequence, one pass) against memchr, `report` prints the table and checks budgets.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "bench_case.h"
#include "callgrind_dump.h"
#include "pool_scan.h"

namespace bench {
namespace {

using nlohmann::json;

constexpr const char* CountsFile = "counts.json";
constexpr const char* ScanFile = "scan.json";
constexpr const char* FileSizeFile = "file.json";
constexpr const char* FirstFramePrefix = "first-frame-run-";  // first-frame-run-1.json ...: one run each
constexpr double FirstFrameBudgetMs = 5.0;  // the best run, under Wine
constexpr const char* DumpPrefix = "callgrind.out";
constexpr const char* HarnessFile = "bench/hooks.cpp";
constexpr double ScanBudget = 1.5;  // times the memchr pass
constexpr double AllocationsPerFrameBudget = 0;  // in any frame of any case
constexpr double FileBudgetBytes = 200000;  // Tankora.asi as the release zip holds it
// The README's lines between these two are the last report, written by `readme`.
constexpr const char* ReadmeBegin = "<!-- scripts/bench writes what follows, up to the end mark: do not edit -->";
constexpr const char* ReadmeEnd = "<!-- end of what scripts/bench writes -->";

json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return json::parse(in);
}

void WriteJson(const std::filesystem::path& file, const json& doc) {
  std::ofstream out(file);
  out << doc.dump(2) << "\n";
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// 12345.6 -> "12,346"; below 100 with two decimals.
std::string Number(double v) {
  if (v < 100.0 && v != std::floor(v)) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(2);
    s << v;
    return s.str();
  }
  std::string digits = std::to_string(static_cast<long long>(std::llround(v)));
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

// A figure's text with the case's budget for key beside it, if it has one; the figure
// compared with the budget is value, and a miss is counted.
std::string WithBudget(std::string text, double value, const json& budgets, const char* key, int& misses) {
  if (!budgets.contains(key)) return text;
  const double budget = budgets[key].get<double>();
  const bool over = value > budget;
  if (over) ++misses;
  return text + " (budget " + Number(budget) + (over ? ", OVER)" : ")");
}

std::string MeanMax(const json& series) {
  if (series["count"].get<size_t>() == 0) return "-";
  return Number(series["mean"].get<double>()) + " / " + Number(series["max"].get<double>());
}

int RunCases(const std::vector<std::string>& files, const std::filesystem::path& out) {
  std::filesystem::create_directories(out);
  json all = json::array();
  for (const std::string& file : files) {
    const BenchCase c = LoadCase(file);
    std::cerr << "== " << c.id << ": " << c.name << "\n";
    // A case that fails is reported in its row; the others still run.
    try {
      all.push_back(CountsJson(c, RunCase(c)));
    } catch (const std::exception& e) {
      std::cerr << "tankora-bench: " << e.what() << "\n";
      all.push_back({{"id", c.id}, {"name", c.name}, {"error", e.what()}});
    }
  }
  WriteJson(out / CountsFile, all);
  return 0;
}

json ScanJson(const ScanTiming& t) {
  return {{"source", t.source},         {"imageBytes", t.imageBytes}, {"dataBytes", t.dataBytes},
          {"sequences", t.sequences},   {"memchrByte", t.memchrByte}, {"memchrHits", t.memchrHits},
          {"scanMs", t.scanMs},         {"memchrMs", t.memchrMs}};
}

int RunScan(const std::vector<std::string>& libraries, size_t mib, int runs, const std::filesystem::path& out) {
  const ScanImages images = TimeCodeScan(libraries, mib << 20, runs);
  std::filesystem::create_directories(out);
  WriteJson(out / ScanFile, {{"code", ScanJson(images.code)}, {"dataFirst", ScanJson(images.dataFirst)}});
  return 0;
}

int WriteFirstFrameScenario(int32_t stations, const std::filesystem::path& file) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  WriteJson(file, FirstFrameScenario(stations));
  return 0;
}

// The first-frame runs' times, slowest last; none when the runs were not made.
std::vector<double> FirstFrameTimes(const std::filesystem::path& dir) {
  std::vector<double> times;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(FirstFramePrefix) || entry.path().extension() != ".json") continue;
    const double ms = ReadJson(entry.path()).at("firstFrameMs").get<double>();
    if (ms < 0.0) throw std::runtime_error(name + ": the plug-in's script never ran");
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  return times;
}

// The README with the report between its two marks, so that its table is always the
// last run's.
int WriteReadme(const std::filesystem::path& readme, const std::filesystem::path& report) {
  const auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  std::string text = read(readme);
  const size_t begin = text.find(ReadmeBegin);
  const size_t end = text.find(ReadmeEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin)
    throw std::runtime_error(readme.string() + " lacks the marks \"" + ReadmeBegin + "\" and \"" + ReadmeEnd + "\"");
  const size_t from = begin + std::string_view(ReadmeBegin).size();
  text.replace(from, end - from, "\n\n" + read(report) + "\n");
  std::ofstream out(readme, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + readme.string());
  return 0;
}

// One image's line: its size and make-up, both timings, the ratio and the budget.
bool ReportScan(const json& s, const char* what, bool counts) {
  const double ratio = s["scanMs"].get<double>() / s["memchrMs"].get<double>();
  const bool over = ratio > ScanBudget;
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", s["memchrByte"].get<unsigned>());
  std::cout << "\nThe scan of the game's code, " << what << ": " << s["sequences"].get<size_t>()
            << " sequences in one pass over " << Number(s["imageBytes"].get<double>() / (1 << 20)) << " MiB ("
            << s["source"].get<std::string>();
  if (s["dataBytes"].get<double>() > 0) std::cout << "; " << Number(s["dataBytes"].get<double>() / (1 << 20)) << " MiB of data first";
  std::cout << "): scan " << Number(s["scanMs"].get<double>()) << " ms, memchr " << Number(s["memchrMs"].get<double>())
            << " ms (for " << byte << ", the image's rarest byte, " << Number(s["memchrHits"].get<double>())
            << " hits): " << Number(ratio) << " x memchr (budget " << Number(ScanBudget) << " x"
            << (over ? (counts ? ", OVER)" : ", over; reported, not counted)") : ")") << "\n";
  return counts && over;
}

int Report(const std::filesystem::path& dir) {
  int misses = 0;
  int failed = 0;
  const json cases = ReadJson(dir / CountsFile);
  std::map<std::string, DumpCost> dumps;
  for (DumpCost& d : ReadDumps(dir, DumpPrefix, HarnessFile)) dumps[d.label] = d;
  const auto instructions = [&](const std::string& id, Collect what, size_t per) -> std::optional<double> {
    auto it = dumps.find(id + ":" + CollectLabel(what));
    if (it == dumps.end() || per == 0) return std::nullopt;
    return static_cast<double>(it->second.PluginOnly()) / static_cast<double>(per);
  };

  std::cout << "| case | instructions per frame | game calls per frame (mean / max) | "
               "game calls per frame outside the ticks (mean / max) | instructions per fuel tick | "
               "game calls per fuel tick (mean / max) | instructions per slow tick | "
               "game calls per slow tick (mean / max) | road queries per slow tick (mean / max) | "
               "screen-size queries per frame (max) | heap allocations per frame (mean / max) | profile calls at load | "
               "heap allocations at load |\n"
               "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n";
  bool missingDumps = false;
  std::vector<std::string> waiting;
  for (const json& c : cases) {
    const std::string id = c["id"];
    if (c.contains("error")) {
      std::cout << "| " << c["name"].get<std::string>() << " | failed: " << c["error"].get<std::string>()
                << " | | | | | | | | | | | |\n";
      ++failed;
      continue;
    }
    const json& budgets = c["budgets"];
    const auto ins = [&](Collect what, size_t per, const char* key) {
      const auto v = instructions(id, what, per);
      if (!v && per != 0) missingDumps = true;
      return v ? WithBudget(Number(*v), *v, budgets, key, misses) : std::string("-");
    };
    // Game calls: the budget holds for every frame or tick, so it is compared with the max.
    const auto calls = [&](const json& series, const char* key) {
      if (series["count"].get<size_t>() == 0) return MeanMax(series);
      return WithBudget(MeanMax(series), series["max"].get<double>(), budgets, key, misses);
    };
    // The same budget for every case: no frame allocates.
    const auto allocations = [&](const json& series) {
      const json budget = {{"allocationsPerFrame", AllocationsPerFrameBudget}};
      if (series["count"].get<size_t>() == 0) return MeanMax(series);
      return WithBudget(MeanMax(series), series["max"].get<double>(), budget, "allocationsPerFrame", misses);
    };
    std::string name = c["name"].get<std::string>();
    if (!c["sceneReached"].get<bool>()) {
      name += " (waits for: " + c["needs"].get<std::string>() + ")";
      waiting.push_back(c["name"].get<std::string>());
    }
    std::cout << "| " << name << " | "
              << ins(Collect::Frames, c["frames"].get<size_t>(), "instructionsPerFrame") << " | "
              << calls(c["callsPerFrame"], "callsPerFrame") << " | "
              << calls(c["callsPerFrameOutsideTicks"], "callsPerFrameOutsideTicks") << " | "
              << ins(Collect::FuelTicks, c["callsPerFuelTick"]["count"].get<size_t>(), "instructionsPerFuelTick")
              << " | " << calls(c["callsPerFuelTick"], "callsPerFuelTick") << " | "
              << ins(Collect::SlowTicks, c["callsPerSlowTick"]["count"].get<size_t>(), "instructionsPerSlowTick")
              << " | " << calls(c["callsPerSlowTick"], "callsPerSlowTick") << " | "
              << calls(c["roadQueriesPerSlowTick"], "roadQueriesPerSlowTick") << " | "
              << WithBudget(Number(c["screenQueriesPerFrame"]["max"].get<double>()),
                            c["screenQueriesPerFrame"]["max"].get<double>(), budgets, "screenQueriesPerFrame", misses)
              << " | " << allocations(c["allocationsPerFrame"]) << " | "
              << WithBudget(Number(c["profileCallsAtLoad"].get<double>()), c["profileCallsAtLoad"].get<double>(),
                            budgets, "profileCallsAtLoad", misses)
              << " | " << Number(c["allocationsAtLoad"].get<double>()) << " |\n";
  }
  if (!waiting.empty())
    std::cout << "\n" << waiting.size()
              << " case(s) do not reach their scene yet and measure the plug-in without the feature they need.\n";
  if (missingDumps) {
    std::cout << "\nInstruction counts missing: run the cases under valgrind --tool=callgrind (scripts/bench).\n";
    ++misses;
  }

  if (std::filesystem::exists(dir / ScanFile)) {
    const json s = ReadJson(dir / ScanFile);
    if (ReportScan(s["code"], "a module of code", true)) ++misses;
    ReportScan(s["dataFirst"], "the worst case, a module that starts with data", false);
  }
  // Wall-clock times vary with what else the machine runs: the best run counts, as for
  // the scan.
  const std::vector<double> firstFrames = FirstFrameTimes(dir);
  if (!firstFrames.empty()) {
    const double best = firstFrames.front();
    const bool over = best > FirstFrameBudgetMs;
    if (over) ++misses;
    std::cout << "\nFirst frame under Wine (Tankora.asi in the Windows host, the release's settings file with 100 "
                 "stations): "
              << Number(best) << " ms, the best of " << firstFrames.size() << " runs (median "
              << Number(firstFrames[firstFrames.size() / 2]) << " ms, slowest " << Number(firstFrames.back())
              << " ms; budget " << Number(FirstFrameBudgetMs) << " ms" << (over ? ", OVER)" : ")") << "\n";
  }
  if (std::filesystem::exists(dir / FileSizeFile)) {
    const json f = ReadJson(dir / FileSizeFile);
    const double bytes = f["bytes"].get<double>();
    const bool over = bytes > FileBudgetBytes;
    if (over) ++misses;
    std::cout << "\n" << f["name"].get<std::string>() << " in the release zip: " << Number(bytes / 1000)
              << " KB (budget " << Number(FileBudgetBytes / 1000) << " KB" << (over ? ", OVER)" : ")") << "\n";
  }
  if (failed != 0) std::cout << "\n" << failed << " case(s) failed.\n";
  std::cout << "\n" << (misses == 0 ? "Every budget met." : std::to_string(misses) + " budget(s) missed.") << "\n";
  return misses == 0 && failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  CLI::App app{"tankora-bench: what the plug-in costs the game per frame (see scripts/bench)"};
  app.require_subcommand(1);

  std::vector<std::string> files;
  std::string out;
  CLI::App* cases = app.add_subcommand("cases", "run benchmark cases; instruction counts need callgrind");
  cases->add_option("CASE", files, "case files (JSON)")->required()->type_name("FILE");
  cases->add_option("--out", out, "folder for counts.json (and callgrind's dumps)")->required();

  std::vector<std::string> libraries;
  size_t mib = 64;
  int runs = 5;
  CLI::App* scan = app.add_subcommand("scan", "time the scan of the game's code against memchr on real machine code");
  scan->add_option("--library", libraries,
                   "ELF files whose .text sections make the image, in order (default: the system's largest "
                   "shared libraries)");
  scan->add_option("--mib", mib, "the image's least size in MiB of code")->check(CLI::Range(1, 4096));
  scan->add_option("--runs", runs, "runs of each, the best counts")->check(CLI::Range(1, 100));
  scan->add_option("--out", out, "folder for scan.json")->required();

  int32_t stations = 100;
  std::string scenarioOut;
  CLI::App* firstFrame =
      app.add_subcommand("first-frame-scenario", "write the scenario whose first frame is timed under Wine");
  firstFrame->add_option("--stations", stations, "stations in its settings file")->check(CLI::Range(0, 100));
  firstFrame->add_option("--out", scenarioOut, "the scenario file (JSON)")->required();

  std::string readme;
  std::string reportFile;
  CLI::App* readmeCommand =
      app.add_subcommand("readme", "put a report between the README's two marks (scripts/bench does it)");
  readmeCommand->add_option("README", readme, "the README")->required();
  readmeCommand->add_option("REPORT", reportFile, "the report (report.txt)")->required();

  std::string dir;
  CLI::App* report = app.add_subcommand("report", "print the table; exit status 1 when a budget is missed");
  report->add_option("DIR", dir, "the folder given to cases and scan")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    if (cases->parsed()) return bench::RunCases(files, out);
    if (scan->parsed()) return bench::RunScan(libraries, mib, runs, out);
    if (firstFrame->parsed()) return bench::WriteFirstFrameScenario(stations, scenarioOut);
    if (readmeCommand->parsed()) return bench::WriteReadme(readme, reportFile);
    return bench::Report(dir);
  } catch (const std::exception& e) {
    std::cerr << "tankora-bench: " << e.what() << "\n";
    return 2;
  }
}
