// The replay's timeline lines, from the calls in their recorded order.
#include "run/replay_report.h"

#include <cstdio>
#include <cstring>

#include "model/ops_table.h"
#include "model/text_format.h"
#include "run/session_record_file.h"

namespace sim {

namespace {

constexpr uint32_t FuelReportMs = 10000;

float AsFloat(uint32_t bits) {
  float f;
  // The record keeps floats as raw 32-bit words; copying the bytes keeps the value, where a cast
  // would convert the number: 0x3F800000 becomes 1.0.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string Position(const RecordEvent& e) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", AsFloat(e.args[0]), AsFloat(e.args[1]), AsFloat(e.args[2]));
  return text;
}

}  // namespace

// A text is built over several calls: an opening call empties pending_, each
// AddTextComponentString appends a part, and the closing call takes the whole. The calls must
// therefore arrive in recorded order.
void ReplayReport::Call(const RecordEvent& e, const SessionRecordFile& record, uint32_t now, const Out& out) {
  const auto i32 = [&](size_t i) { return static_cast<int32_t>(e.args[i]); };
  const auto result = static_cast<int32_t>(e.result[0]);
  switch (e.op) {
    case Op::SetNotificationTextEntry: text_ = Text::Notification; pending_.clear(); break;
    case Op::BeginHelpText: text_ = Text::Help; pending_.clear(); break;
    case Op::BeginSubtitle: text_ = Text::Subtitle; pending_.clear(); break;
    case Op::BeginBlipName: text_ = Text::BlipName; pending_.clear(); break;
    case Op::SetTextEntry: text_ = Text::Display; pending_.clear(); break;
    case Op::AddTextComponentString: pending_ += record.Text(e.args[0]); break;
    case Op::DrawNotification:
      // A removal of the same text earlier in this frame cancels out with this post, and neither
      // is told. Erasing by iterator drops one entry only, since several removed notifications can
      // share a text.
      if (auto same = removed_.find(pending_); same != removed_.end())
        removed_.erase(same);
      else
        out("notification " + std::to_string(result) + ": \"" + pending_ + "\"");
      notes_[result] = pending_;
      text_ = Text::None;
      break;
    case Op::RemoveNotification:
      // The line for a removal waits in removed_ until FrameEnded, as the same text may still be
      // posted again in this frame. A handle never posted is ignored.
      if (auto it = notes_.find(i32(0)); it != notes_.end()) {
        removed_.emplace(it->second, it->first);
        notes_.erase(it);
      }
      break;
    case Op::EndHelpText:
      // Nothing is told yet: FrameEnded compares the frame's last help text with the one already
      // told.
      help_ = pending_;
      text_ = Text::None;
      break;
    case Op::EndSubtitle:
      // Shown again each frame while it stays: told once.
      if (pending_ != subtitle_) out("subtitle: \"" + pending_ + "\"");
      subtitle_ = pending_;
      text_ = Text::None;
      break;
    case Op::EndBlipName:
      out("blip " + std::to_string(i32(0)) + " named \"" + pending_ + "\"");
      text_ = Text::None;
      break;
    case Op::AddBlipForCoord:
      // Starts from a fresh marker, so a handle given out again does not inherit the route or
      // flashing of an earlier blip.
      markers_[result] = {};
      out("blip " + std::to_string(result) + " added at " + Position(e));
      break;
    case Op::RemoveBlip:
      markers_.erase(i32(0));
      out("blip " + std::to_string(i32(0)) + " removed");
      break;
    case Op::SetBlipRoute:
      // An unknown handle gets a marker with both flags off, so a first call that switches the
      // route off tells nothing.
      if (markers_[i32(0)].route != (e.args[1] != 0))
        out("blip " + std::to_string(i32(0)) + (e.args[1] != 0 ? " GPS route on" : " GPS route off"));
      markers_[i32(0)].route = e.args[1] != 0;
      break;
    case Op::SetBlipFlashes:
      if (markers_[i32(0)].flashes != (e.args[1] != 0))
        out("blip " + std::to_string(i32(0)) + (e.args[1] != 0 ? " flashing" : " stops flashing"));
      markers_[i32(0)].flashes = e.args[1] != 0;
      break;
    case Op::PlaySoundFrontend:
      out("sound \"" + record.Text(e.args[1]) + "\" of \"" + record.Text(e.args[2]) + "\"");
      break;
    case Op::StatSetInt: {
      auto [it, added] = stats_.emplace(e.args[0], Stat{});
      Stat& stat = it->second;
      // The first write is only the baseline: a first 500 is silent, and a following 450 tells 500
      // -> 450.
      if (added) stat.reported = stat.value = i32(1);
      stat.value = i32(1);
      TellStats(now, false, out);
      break;
    }
    case Op::VehiclePedIsUsing:
      // vehicle_ starts at -1, so a first answer of 0 still differs and tells that the player is
      // on foot.
      if (result != vehicle_)
        out(result == 0 ? std::string("the player is on foot") : "the player uses vehicle " + std::to_string(result));
      vehicle_ = result;
      break;
    case Op::IsVehicleEngineRunning: {
      const bool running = result != 0;
      auto it = engines_.find(i32(0));
      if (it == engines_.end() || it->second != running)
        out("vehicle " + std::to_string(i32(0)) + ": engine " + (running ? "running" : "stopped"));
      engines_[i32(0)] = running;
      break;
    }
    case Op::SetVehicleUndriveable:
      out("vehicle " + std::to_string(i32(0)) + (e.args[1] != 0 ? " is undriveable" : " is driveable again"));
      break;
    default:
      break;
  }
  // FuelWritten has no output of its own; its line waits here for the next call, or for FrameEnded
  // if none follows in the frame.
  if (!pendingFuel_.empty()) {
    out(pendingFuel_);
    pendingFuel_.clear();
  }
}

// Tells each stat that differs from its last told value, with atEnd lifting the one-second limit.
// Told at tick 5000 and written at 5400 and 5700, a stat stays silent until a call at 6000 or
// later, which gives one line from the old told value to the latest.
void ReplayReport::TellStats(uint32_t now, bool atEnd, const Out& out) {
  for (auto& [hash, stat] : stats_) {
    if (stat.value == stat.reported || (!atEnd && stat.isTold && now - stat.reportedAt < 1000)) continue;
    char text[96];
    std::snprintf(text, sizeof text, "stat 0x%08X: %d -> %d", hash, stat.reported, stat.value);
    out(text);
    stat.reported = stat.value;
    stat.reportedAt = now;
    stat.isTold = true;
  }
}

// The game's own fuel level as the plug-in writes it: a line every ten seconds while
// it changes.
void ReplayReport::FuelWritten(int32_t vehicle, float litres, uint32_t now) {
  auto at = fuelReportedAt_.find(vehicle);
  const bool due = at == fuelReportedAt_.end() || now - at->second >= FuelReportMs;
  // An unchanged level does not restart the ten seconds, so the next real change is told at once
  // when they are over. A vehicle not seen before is compared with 0.
  if (!due || fuel_[vehicle] == litres) return;
  char text[64];
  std::snprintf(text, sizeof text, "vehicle %d: fuel %.2f L", vehicle, static_cast<double>(litres));
  pendingFuel_ = text;
  fuel_[vehicle] = litres;
  fuelReportedAt_[vehicle] = now;
}

void ReplayReport::FrameEnded(uint32_t now, const Out& out) {
  // What is left here was removed and not posted again in this frame.
  for (const auto& [text, handle] : removed_) out("notification " + std::to_string(handle) + " removed");
  removed_.clear();
  TellStats(now, false, out);
  // No help text and an empty help text are different states, so each change between none and some
  // text gives a line.
  if (help_ != reportedHelp_) {
    out(help_ ? "help text: \"" + *help_ + "\"" : std::string("help text gone"));
    reportedHelp_ = help_;
  }
  // The text has to be shown again in the next frame, or that frame reports it gone.
  help_.reset();
  if (!pendingFuel_.empty()) {
    out(pendingFuel_);
    pendingFuel_.clear();
  }
}

}  // namespace sim
