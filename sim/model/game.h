// model/: the model game. The world (world.h: player, vehicles, blips, notes, cash, the
// frame drawn, the entity pool in memory), the Game that owns it and answers the game's
// operations (one file per namespace, natives_*.cpp), the operations table, the game's
// controls and the reference texts. It may use the C++ library, nlohmann-json and the
// plug-in's text helpers (src/platform/profile_text.h), nothing of sim/ outside model/.
//
// The Game: the world and the answers to the game's operations. The run pushes a call's
// arguments, has it answered, and reads afterwards what the answer told (CallNews).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/ops_table.h"
#include "model/world.h"

namespace sim {

// Thrown by an answer to a call the game would refuse; the run stops there.
struct GameRefusal {
  std::string message;
};

// What an answer did that the world does not keep, in the order it happened: lines for
// the timeline, and the animation dictionaries and clips asked for.
struct CallNews {
  struct Animation {
    std::string dictionary;
    std::optional<std::string> clip;  // none: the dictionary asked for or about
    bool isPlayed = false;            // of a clip: the player plays it
  };
  std::vector<std::string> notes;
  std::vector<Animation> animations;  // by or for the player
};

class Game {
 public:
  Game(int32_t gameVersion, const GameCode& code) : world_(std::make_unique<World>(gameVersion, code)) {}

  World& world() { return *world_; }
  const World& world() const { return *world_; }

  // The call being built: its arguments as pushed.
  void BeginCall() { args_.clear(); }
  void Push(uint64_t value) { args_.push_back(value); }
  size_t ArgCount() const { return args_.size(); }
  uint64_t RawArg(size_t i) const { return args_[i]; }
  // GameRefusal when the game would not read the arguments as pushed.
  void CheckArgs(const OpInfo& info) const;
  // Clears the result and the out-arguments written, before a call is answered.
  void ClearResult();
  // Answers op at tick count now, in frame; GameRefusal for a call the game refuses.
  void Answer(Op op, uint32_t now, uint32_t frame);
  uint64_t* Result() { return result_; }
  const uint64_t* Result() const { return result_; }
  // The out-arguments written by the answer: index and value; the vector written.
  std::vector<std::pair<size_t, int32_t>>& OutValues() { return outValues_; }
  const std::vector<std::pair<size_t, int32_t>>& OutValues() const { return outValues_; }
  std::optional<Vec3>& OutVector() { return outVector_; }
  const std::optional<Vec3>& OutVector() const { return outVector_; }
  // What the answers told since the last time.
  CallNews TakeNews() { return std::exchange(news_, {}); }

  // The arguments, as the game reads them.
  static std::string BoundedText(const char* p);
  int32_t IntArg(size_t i) const;
  uint32_t HashArg(size_t i) const;
  bool BoolArg(size_t i) const;
  float FloatArg(size_t i) const;
  std::string TextArg(size_t i) const;
  const char* TextPointer(size_t i) const;
  int32_t* OutArg(size_t i) const;

  // A text command left open at the end of a frame: closes it and says so.
  bool CloseOpenTextCommand();
  // A scenario's tankFraction replaces the share Tankora chose once it has set the tank
  // up: at the first read of the fraction after the set-up, or else at the end of that
  // frame (EndFrame).
  void WantTankFraction(const std::string& vehicle, float fraction) { wantedFractions_[vehicle] = fraction; }
  void ForgetTankFraction(const std::string& vehicle) { wantedFractions_.erase(vehicle); }
  void EndFrame();

 private:
  struct TextComponent {
    const char* pointer = nullptr;
    std::string copy;   // the text as given
    std::string shown;  // what the game takes of it
  };
  enum class TextCommand { None, Notification, Help, Subtitle, BlipName, Display };

  [[noreturn]] static void Refuse(const std::string& message);
  void Note(std::string line) { news_.notes.push_back(std::move(line)); }
  void SetIntResult(int32_t v);
  void SetFloatResult(float v);
  void SetVectorResult(Vec3 v);
  void OpenText(TextCommand kind, const char* op);
  std::string CloseText(TextCommand kind, const char* op);
  const Vehicle* VehicleArg(size_t i) const;
  void CheckDecorator(const std::string& name, bool wantInt, bool any, const char* op) const;
  void ApplyTankFraction(Vehicle& v);
  // The answers, one function per namespace of the game's operations (natives_*.cpp).
  void ExecutePlayer(Op op);
  void ExecuteEntity(Op op);
  void ExecuteVehicle(Op op);
  void ExecuteDecorator(Op op);
  void ExecuteWeapon(Op op);
  void ExecuteAnimation(Op op);
  void ExecuteHud(Op op);
  void ExecuteBlip(Op op);
  void ExecuteGraphics(Op op);
  void ExecutePath(Op op);
  void ExecuteMisc(Op op);
  void ExecuteStats(Op op);
  void ExecuteAudio(Op op);
  void ExecutePad(Op op);
  // An operation that reached the file of another namespace: a fault of the model.
  [[noreturn]] void Unrouted(Op op);

  std::unique_ptr<World> world_;
  uint32_t now_ = 0;
  uint32_t frame_ = 0;
  std::vector<uint64_t> args_;
  alignas(16) uint64_t result_[32] = {};
  std::vector<std::pair<size_t, int32_t>> outValues_;  // out-argument index and value written
  std::optional<Vec3> outVector_;                      // the vector out-argument written, if any

  TextCommand textCommand_ = TextCommand::None;
  std::vector<TextComponent> textComponents_;
  size_t textComponentsShown_ = 1;  // the open text entry's components: "STRING" 1, "CELL_EMAIL_BCON" 10
  TextState textState_;

  std::map<std::string, float> wantedFractions_;  // vehicle -> tankFraction, until its tank is set up
  CallNews news_;
};

}  // namespace sim
