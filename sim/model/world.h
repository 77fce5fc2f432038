// The game model: what the headless host's game knows and answers. Plain records
// that tests may read; the host's operation handlers and scenario steps change them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "model/entity_pool.h"

namespace sim {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// A decorator value: "CC_iState" holds an int, the other three names floats.
using DecorValue = std::variant<int32_t, float>;

// The decorators of the plug-in's tank, as the game model and the host's reports read them.
inline constexpr const char* TankStateDecorator = "CC_iState";
inline constexpr const char* TankCapacityDecorator = "CC_fInfluenceShouting";
inline constexpr const char* TankFractionDecorator = "CC_fInfluenceDirectThreat";
inline constexpr const char* SharedFuelDecorator = "CokeInPossession";

enum class VehicleKind { Ordinary, Police, Trailer };

struct Vehicle {
  std::string name;
  VehicleKind kind = VehicleKind::Ordinary;
  int32_t handle = 0;
  int32_t vehicleClass = 0;
  Vec3 pos;
  float heading = 0.0f;      // degrees; 0 faces +y, 90 faces -x
  float targetSpeed = 0.0f;  // m/s the driver holds while the engine runs
  bool engineOn = false;     // the driver wants the engine on
  bool undriveable = false;
  std::map<std::string, DecorValue> decorators;
};

// A vehicle's decorator of that name, when it is there and holds a value of that type.
std::optional<int32_t> IntDecoratorOf(const Vehicle& v, const char* name);
std::optional<float> FloatDecoratorOf(const Vehicle& v, const char* name);

struct Blip {
  int32_t handle = 0;
  uint32_t serial = 0;  // the how-manieth blip added
  Vec3 pos;
  int32_t sprite = 1;
  bool shortRange = false;
  std::string name;
  bool route = false;
  int32_t routeColour = 0;
  bool flashes = false;
};

struct Notification {
  int32_t handle = 0;
  std::string text;
  uint32_t postedAt = 0;  // tick count
};

struct TextState {
  int32_t font = 0;
  float scaleX = 1.0f;
  float scale = 1.0f;
  int32_t colour[4] = {255, 255, 255, 255};
  bool centre = false;
  int32_t dropShadow[5] = {0, 0, 0, 0, 0};
  int32_t edge[5] = {0, 0, 0, 0, 0};
};

struct DrawnRect {
  float x = 0, y = 0, width = 0, height = 0;  // centre and size, screen fractions
  int32_t colour[4] = {0, 0, 0, 0};
};

struct DrawnText {
  std::string text;
  float x = 0, y = 0;
  TextState state;
};

struct Sound {
  uint32_t t = 0;
  uint32_t frame = 0;
  int32_t id = -1;
  std::string name;
  std::string set;
};

struct Animation {
  uint32_t t = 0;
  std::string dictionary;
  std::string name;
};

// What the script drew and asked for during one frame.
struct FrameDraw {
  std::vector<DrawnRect> rects;
  std::vector<DrawnText> texts;
  std::optional<std::string> helpText;  // on screen this frame, posted in it or still lingering
  bool helpBeep = false;                // posted in this frame with the beep
  std::vector<int32_t> disabledControls;  // group 2 control numbers, in call order
  std::vector<int32_t> polledControls;    // group 2 controls the script asked about, in call order
  std::vector<int32_t> hudComponents;
  std::vector<std::string> notesRemoved;  // texts of the notifications removed in this frame
};

struct Player {
  int32_t index = 0;
  int32_t ped = 0;
  Vec3 pos;  // on foot; in a vehicle the vehicle's position counts
  float heading = 0.0f;
  uint32_t model = 0x0D7114C9u;
  bool control = true;
  std::string vehicle;  // name of the vehicle used, empty on foot
  int32_t seat = -1;    // in it: -1 the driver's seat, 0 and up a passenger's
  std::string entering;  // name of the vehicle the player, still on foot, is getting into
  uint32_t weapon = 0;  // current weapon hash
  std::map<uint32_t, int32_t> ammo;
};

inline constexpr uint32_t UnarmedHash = 0xA2719263u;
inline constexpr uint32_t JerryCanHash = 0x34A67B97u;
// The jerry can's animations: their dictionary, the clip that ends a pour, its length.
inline constexpr const char* JerryCanAnimDictionary = "weapon@w_sp_jerrycan";
inline constexpr const char* JerryCanOutro = "fire_outro";
inline constexpr uint32_t JerryCanOutroMs = 1033;
inline constexpr int32_t DefaultCash = 5000;
inline constexpr int AnimLoadFrames = 3;
inline constexpr uint32_t NotificationLifeMs = 8000;
// A help text posted with a duration that is not positive stays for the standard time:
// 7.5 s after its last post, as the .NET script host's Screen.ShowHelpText documents
// (source/scripting_v3/GTA.UI/Screen.cs); a positive duration keeps it that many ms.
inline constexpr uint32_t HelpStandardMs = 7500;

// The help text the game shows, from its last post (END_TEXT_COMMAND_DISPLAY_HELP).
struct HelpOnScreen {
  std::string text;
  uint32_t postedAt = 0;  // tick count
  uint32_t showMs = 0;    // how long after postedAt it stays
  bool forever = false;   // posted to stay until another help replaces it
};

// How far around the player the game has its road nodes loaded unless a scenario says
// otherwise. The road distance's documentation gives 100000 "over long distances ...
// when not all path nodes are loaded": a drive's length, not the whole map.
inline constexpr float DefaultRoadNodesRadius = 3000.0f;

// The game's one-at-a-time hash of the lower-cased text.
uint32_t JoaatLower(const std::string& text);

struct World {
  World(int32_t gameVersion, const GameCode& code);

  int32_t gameVersion = 85;
  EntityPool pool;
  Player player;
  std::vector<Vehicle> vehicles;  // live vehicles, in spawn order

  int32_t screenWidth = 1920;
  int32_t screenHeight = 1080;
  float aspect = 16.0f / 9.0f;
  float roadFactor = 1.25f;
  float roadNodesRadius = DefaultRoadNodesRadius;  // metres around the player, 0: everywhere
  float roadGrid = 0.0f;  // metres between the roads of a square grid, 0: every point on a road
  uint64_t roadAnswers = 0;        // road distances asked for
  uint64_t roadAnswersFailed = 0;  // of them, answered 100000 (the road nodes not loaded)
  // Tests: metres added to the road distance to a destination (straight line x
  // roadFactor), for roads that are not in the order of the straight lines.
  std::function<double(const Vec3& to)> roadDetour;

  std::map<int32_t, Blip> blips;
  uint32_t blipsMade = 0;  // blips ever added: tells a reused handle's new blip from the old
  std::vector<Notification> notifications;  // visible, oldest first
  int32_t nextNotification = 1;
  // Posts of a text that was on screen already, or was taken off in the same frame: the
  // feed slides each post in anew, so a note posted again every tick flickers.
  uint32_t notificationReposts = 0;
  std::optional<HelpOnScreen> help;
  std::optional<std::string> subtitle;
  uint32_t subtitleUntil = 0;
  std::vector<Sound> sounds;
  std::vector<Animation> animations;

  std::map<uint32_t, int32_t> stats;  // cash of the three characters, by hash
  bool statReadable = true;
  // What DecorExistOn answers for a present decorator: the game's true is any
  // non-zero value, and a test may make it something other than 1.
  int32_t decorExistTrue = 1;
  // Decorator names the game has not registered: it answers for them as for no
  // decorator (nothing set, nothing read).
  std::set<std::string> decoratorsMissing;
  // Told of every float decorator the script sets, before the value changes (the soak
  // measures the fuel that goes in).
  std::function<void(const Vehicle& v, const std::string& name, float value)> onFloatDecorator;

  bool animLoads = true;
  std::map<std::string, int> animRequests;  // dictionary -> frames since request

  std::set<int32_t> controlsHeld;  // group 2, by control steps
  std::set<int32_t> controlsDisabled;
  std::set<uint32_t> keysHeld;  // keyboard keys down, by virtual-key code
  std::set<int32_t> gameActing;  // KeyActedControls the game acted on in the last frame

  FrameDraw frame;      // the frame being run
  FrameDraw lastFrame;  // the frame before

  Vehicle* FindVehicle(const std::string& name);
  const Vehicle* FindVehicle(const std::string& name) const;
  // As FindVehicle, but throws std::out_of_range when there is no such vehicle.
  Vehicle& VehicleNamed(const std::string& name);
  const Vehicle& VehicleNamed(const std::string& name) const;
  Vehicle* VehicleByHandle(int32_t handle);
  const Vehicle* VehicleByHandle(int32_t handle) const;
  Vehicle* PlayerVehicle();
  const Vehicle* PlayerVehicle() const;

  Vehicle& Spawn(const Vehicle& wanted, float fuelLevel, uint8_t tankFlag, float engineA, float engineB);
  void Remove(const std::string& name);

  // Engine runs: the driver wants it, the vehicle is driveable and its fuel level
  // (in the object bytes) is above 0.
  bool EngineRunning(const Vehicle& v) const;
  // A group 2 control reads as pressed: held by a control step or by a key bound to it
  // (game_controls.h), and not disabled this frame.
  bool ControlPressed(int32_t control) const;
  // Requested at least AnimLoadFrames frames ago, and dictionaries load at all.
  bool AnimDictLoaded(const std::string& dictionary) const;
  float Speed(const Vehicle& v) const;
  Vec3 PlayerPosition() const;
  uint32_t CashHash(int character) const;
  int32_t Cash(int character) const;
};

}  // namespace sim
