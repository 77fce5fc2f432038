// The timeline of a replayed session, read from the recorded calls themselves: what
// the player saw and heard (notifications, help texts, subtitles, map markers and
// routes, sounds), the cash written, the vehicle used and its fuel, as the model's
// timeline tells them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace sim {

struct RecordEvent;
struct SessionRecordFile;

class ReplayReport {
 public:
  using Out = std::function<void(const std::string&)>;
  void Call(const RecordEvent& call, const SessionRecordFile& record, uint32_t now, const Out& out);
  void FuelWritten(int32_t vehicle, float litres, uint32_t now);
  void FrameEnded(uint32_t now, const Out& out);

 private:
  enum class Text { None, Notification, Help, Subtitle, BlipName, Display };
  struct Marker {
    bool route = false;
    bool flashes = false;
  };
  Text text_ = Text::None;
  std::string pending_;
  std::optional<std::string> help_;          // this frame's
  std::optional<std::string> reportedHelp_;
  std::string subtitle_;
  std::map<int32_t, Marker> markers_;
  int32_t vehicle_ = -1;  // -1 before the first answer
  std::map<int32_t, bool> engines_;
  std::map<int32_t, uint32_t> fuelReportedAt_;
  std::map<int32_t, float> fuel_;
  std::string pendingFuel_;
  // Notifications on screen, and those removed in this frame: one posted again with
  // the same text in the same frame (a progress note refreshed) is not told again.
  std::map<int32_t, std::string> notes_;
  std::multimap<std::string, int32_t> removed_;
  // Stats written (the cash): told at most once a second while they change.
  struct Stat {
    int32_t value = 0;
    int32_t reported = 0;
    uint32_t reportedAt = 0;
    bool isTold = false;
  };
  std::map<uint32_t, Stat> stats_;
  void TellStats(uint32_t now, bool due, const Out& out);
};

}  // namespace sim
