// A scenario's expectations: reading the "expect" list and matching it against the
// timeline of a run.
#include "scenario/scenario_expect.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "model/text_format.h"
#include "scenario/scenario.h"

namespace sim {

namespace {

using json = nlohmann::json;

// A timeline line: "[   11.500] text", the stamp in seconds and milliseconds of the run.
struct StampedLine {
  // Empty when the line carries no valid stamp; Matches then refuses the line for any expectation
  // that gives a time.
  std::optional<uint32_t> ms;
  std::string text;
};

// The stamp "[  s.mmm] " at the start of line, and the text after it; no stamp when the
// line has none (then all of it is text). A stamp other than that form is none.
StampedLine SplitStamp(const std::string& line) {
  // Starts as "no stamp, all of it text", so each early return below hands the line back
  // unchanged.
  StampedLine out{std::nullopt, line};
  if (!line.starts_with('[')) return out;
  const size_t close = line.find("] ");
  if (close == std::string::npos) return out;
  size_t i = 1;
  while (i < close && line[i] == ' ') ++i;
  // 64 bits hold seven digits times 1000 without overflow. A longer run of digits may wrap here,
  // but its count refuses it afterwards.
  uint64_t seconds = 0;
  size_t digits = 0;
  for (; i < close && std::isdigit(static_cast<unsigned char>(line[i])); ++i, ++digits)
    seconds = seconds * 10 + static_cast<uint64_t>(line[i] - '0');
  // The run's milliseconds are 32 bits: at most 4294967 seconds.
  if (digits == 0 || digits > 7 || i + 4 != close || line[i] != '.') return out;
  // A dot and exactly three characters stand before the bracket by now, so millis ends between 0
  // and 999: "[   11.500] " gives 11 and 500, stored as 11500.
  uint32_t millis = 0;
  for (size_t k = i + 1; k < close; ++k) {
    if (!std::isdigit(static_cast<unsigned char>(line[k]))) return out;
    millis = millis * 10 + static_cast<uint32_t>(line[k] - '0');
  }
  // Seven digits can still pass 32 bits: 4294967.295 is the last stamp accepted, and 4294967.296
  // counts as no stamp.
  if (seconds * 1000 + millis > UINT32_MAX) return out;
  out.ms = static_cast<uint32_t>(seconds * 1000 + millis);
  out.text = line.substr(close + 2);
  return out;
}

// Writes the form SplitStamp reads: 11500 becomes "[   11.500] ", with the seconds padded to five
// places.
std::string StampText(uint32_t ms) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%5u.%03u] ", ms / 1000, ms % 1000);
  return stamp;
}

std::string Shown(const Expectation& e) { return (e.ms ? StampText(*e.ms) : "") + e.text; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The whole text must be equal, unlike the substring search used for "not" and "never". An
// expectation without a time accepts a line with any stamp or none.
bool Matches(const Expectation& e, const StampedLine& line) {
  return line.text == e.text && (!e.ms || line.ms == e.ms);
}

}  // namespace

std::vector<Expectation> ParseExpectations(const json& list, const std::string& where) {
  if (!list.is_array()) throw ScenarioError(where + ": \"expect\" is a list of timeline lines");
  std::vector<Expectation> out;
  for (size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    const std::string at = where + "[" + std::to_string(i) + "]";
    Expectation e;
    // key() throws on anything but an object, so strings, numbers and objects with several members
    // leave key empty and are sorted out by the branches below.
    const std::string key = entry.is_object() && entry.size() == 1 ? entry.begin().key() : "";
    if ((key == "not" || key == "never") && entry.begin()->is_string()) {
      e.isAbsent = key == "not";
      e.isNever = key == "never";
      e.text = entry.begin()->get<std::string>();
      // An empty text is contained in every line, so such an entry would fail on the first line it
      // was held against.
      if (e.text.empty()) throw ScenarioError(at + ": \"" + key + "\" needs a text");
    } else if (entry.is_string()) {
      const std::string line = entry.get<std::string>();
      const StampedLine split = SplitStamp(line);
      // A mistyped stamp such as "[11.5] text" would otherwise be taken as plain text and simply
      // never be found in a normal timeline.
      if (line.starts_with('[') && !split.ms)
        throw ScenarioError(at + ": " + Quoted(line.substr(0, 60)) +
                            " starts with \"[\" but no time stamp such as \"[   11.500] \" (seconds, 3 decimals)");
      e.ms = split.ms;
      e.text = split.text;
      // Catches both "" and a bare stamp with nothing after it.
      if (e.text.empty()) throw ScenarioError(at + ": an expected line needs a text");
    } else {
      throw ScenarioError(at + ": each entry is a timeline line (\"text\" or \"[   11.500] text\") or "
                               "{\"not\": \"text\"} or {\"never\": \"text\"}");
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Walks the entries once, in order, with a cursor into the timeline. A plain entry takes the first
// match at or after the cursor and moves it past that line; "not" entries wait until the next
// match closes their stretch; "never" entries look at the whole run and leave the cursor alone.
std::vector<std::string> UnmetExpectations(const std::vector<Expectation>& expect, const std::string& timeline) {
  std::vector<std::string> raw;
  std::vector<StampedLine> lines;
  std::istringstream in(timeline);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(SplitStamp(line));
    raw.push_back(std::move(line));
  }
  std::vector<std::string> unmet;
  const auto name = [](size_t i) { return "expect[" + std::to_string(i) + "]: "; };
  size_t from = 0;                 // the first line after the last line matched
  std::optional<size_t> matched;   // that line
  std::vector<size_t> absences;    // "not" entries since then
  const auto after = [&] { return matched ? " after " + Quoted(raw[*matched]) : std::string(" in the timeline"); };
  // The absences waiting since the last line matched, checked up to line end.
  const auto checkAbsences = [&](size_t end, const std::string& before) {
    for (size_t a : absences) {
      for (size_t j = from; j < end; ++j) {
        if (lines[j].text.find(expect[a].text) == std::string::npos) continue;
        unmet.push_back(name(a) + "no line with " + Quoted(expect[a].text) + " was to appear" + after() + before +
                        ", yet the run showed " + Quoted(raw[j]));
        // One report per entry is enough, however many lines of the stretch contain the text.
        break;
      }
    }
    absences.clear();
  };
  for (size_t i = 0; i < expect.size(); ++i) {
    const Expectation& e = expect[i];
    if (e.isNever) {
      for (size_t j = 0; j < lines.size(); ++j) {
        if (lines[j].text.find(e.text) == std::string::npos) continue;
        unmet.push_back(name(i) + "no line with " + Quoted(e.text) + " was to appear, yet the run showed " + Quoted(raw[j]));
        break;
      }
      continue;
    }
    if (e.isAbsent) {
      absences.push_back(i);
      continue;
    }
    size_t j = from;
    while (j < lines.size() && !Matches(e, lines[j])) ++j;
    if (j < lines.size()) {
      // Must run before matched and from move on: the check starts at from, and its message names
      // the previous match.
      checkAbsences(j, " and before " + Quoted(raw[j]));
      matched = j;
      from = j + 1;
      continue;
    }
    // A miss leaves the cursor and the waiting absences as they are, so one missing line does not
    // make the later entries fail too. The absences then reach to the next entry that is found,
    // and are reported after this one.
    std::string message = name(i) + "no line " + Quoted(Shown(e)) + after();
    // Looks through the lines already passed, to tell a wrong order from a line that never came.
    size_t earlier = 0;
    while (earlier < from && !Matches(e, lines[earlier])) ++earlier;
    if (earlier < from) {
      message += " (it came earlier: " + Quoted(raw[earlier]) + ")";
    } else {
      // The nearest line in the stretch it was looked for in, when it is a near miss.
      // Near: at most half the longer of the two texts differs.
      std::optional<size_t> nearest;
      size_t best = 0;
      const std::string wanted = Shown(e);
      for (size_t k = from; k < lines.size(); ++k) {
        // With a time given, the stamps are compared as well, so a line that is right but late
        // still counts as near.
        const std::string& seen = e.ms ? raw[k] : lines[k].text;
        const size_t d = EditDistance(wanted, seen);
        // For texts of 20 and 16 characters, up to 10 edits count as near. The strict comparison
        // keeps the earliest of equally near lines.
        if (d * 2 <= std::max(wanted.size(), seen.size()) && (!nearest || d < best)) {
          nearest = k;
          best = d;
        }
      }
      if (nearest) message += " (nearest: " + Quoted(raw[*nearest]) + ")";
    }
    unmet.push_back(std::move(message));
  }
  // Absences after the last match have no closing line, so they are held against the rest of the
  // run.
  checkAbsences(lines.size(), "");
  return unmet;
}

const char* ExpectationsHelpText() {
  return "  expect       what the run must show, checked after it; tankora-sim exits with status 3 and names\n"
         "               each unmet entry (with the nearest line the run showed) when the timeline lacks it:\n"
         "               \"text\" or \"[   11.500] text\": a timeline line, whole, with or without its time\n"
         "                 stamp, each found after the line the entry before it found\n"
         "               {\"not\": \"text\"}: no line between the lines of the entries around it (or the\n"
         "                 start or end) contains text\n"
         "               {\"never\": \"text\"}: no line of the whole run contains text\n";
}

}  // namespace sim
