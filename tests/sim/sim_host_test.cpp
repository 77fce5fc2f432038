// The headless host's own behaviour, driven by a small plug-in of the test's own that
// makes raw host calls: refused operations, scriptWait timing, the clock's wrap, the
// keyboard's auto-repeat, unloading, identical runs of the real plug-in, and the
// model game's answers where the game's documentation is stricter than a kind guess.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "game/game_ops.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "run/sim.h"
#include "timeline_support.h"

namespace {

using nlohmann::json;

// The test plug-in: its script runs `Body` once, then yields every frame.
std::function<void()> Body;
bool BodyFinished = false;
int UnwoundGuards = 0;

struct KeyMessage {
  uint32_t key;
  uint16_t repeats;
  int32_t wasDownBefore;
  int32_t isUpNow;
  uint32_t time;
};
std::vector<KeyMessage> Keys;

void OnKey(uint32_t key, uint16_t repeats, uint8_t, int32_t, int32_t, int32_t wasDownBefore, int32_t isUpNow) {
  Keys.push_back({key, repeats, wasDownBefore, isUpNow, TickCount()});
}

void Script() {
  if (Body) Body();
  BodyFinished = true;
  for (;;) scriptWait(0);
}

void SetUp() {
  BodyFinished = false;
  Keys.clear();
}

bool Entry(ModuleHandle module, uint32_t reason) {
  if (reason == 1) {
    scriptRegister(module, Script);
    keyboardHandlerRegister(OnKey);
  } else if (reason == 0) {
    scriptUnregister(module);
    keyboardHandlerUnregister(OnKey);
  }
  return true;
}

sim::SimOptions TestPlugin(std::function<void()> body) {
  Body = std::move(body);
  sim::SimOptions options;
  options.plugin = {&SetUp, &Entry};
  return options;
}

// Pushes the given words as one call of the operation with that hash.
uint64_t* RawCall(uint64_t hash, std::initializer_list<uint64_t> words) {
  nativeInit(hash);
  for (uint64_t w : words) nativePush64(w);
  return nativeCall();
}

constexpr uint64_t DrawRectHash = 0x3A618A217E5154F0;
constexpr uint64_t DrawTextHash = 0xCD015E5BB0D96A57;
constexpr uint64_t SetPedAmmoHash = 0x14E56BC5B5DB6A19;
constexpr uint64_t AddTextComponentHash = 0x6C188BE134E074AA;
constexpr uint64_t BeginHelpTextHash = 0x8509B634FBE7DA11;
constexpr uint64_t EndHelpTextHash = 0x238FFE5C7B0498A6;
constexpr uint64_t PlayerIdHash = 0x4F8644AF03D0E0D6;

uint64_t Text(const char* s) { return reinterpret_cast<uintptr_t>(s); }

TEST(SimHost, RefusesWrongCallsNamingTheOperation) {
  static const char* const String = "STRING";
  static const char* const Hello = "hello";
  struct Case {
    const char* what;
    std::function<void()> body;
    std::vector<std::string> expected;  // parts of the error message
  };
  const std::vector<Case> cases = {
      {"unknown hash", [] { RawCall(0x1234, {}); }, {"unknown operation hash", "0x0000000000001234"}},
      {"DrawRect short of its trailing bool",
       [] { RawCall(DrawRectHash, {0, 0, 0, 0, 0, 0, 0, 0}); },
       {"DrawRect", "reads 9 arguments, 8 pushed"}},
      {"DrawText short of its trailing int", [] { RawCall(DrawTextHash, {0, 0}); }, {"DrawText", "reads 3"}},
      {"SetPedAmmo short of its trailing bool", [] { RawCall(SetPedAmmoHash, {1, 2, 3}); }, {"SetPedAmmo", "reads 4"}},
      {"too many arguments", [] { RawCall(PlayerIdHash, {0}); }, {"PlayerId", "reads 0 arguments, 1 pushed"}},
      {"an int with high bits set",
       [] { RawCall(DrawRectHash, {0, 0, 0, 0, 0xFFFFFFFFFFFFFFFFull, 0, 0, 0, 0}); },
       {"DrawRect", "argument 5", "high 32 bits"}},
      {"a component without its opening call",
       [] { RawCall(AddTextComponentHash, {Text(Hello)}); },
       {"AddTextComponentString", "out of order"}},
      {"an end without its opening call",
       [] { RawCall(EndHelpTextHash, {0, 0, 0, 0xFFFFFFFF}); },
       {"EndHelpText", "out of order"}},
      {"an opening call inside another",
       [] {
         RawCall(BeginHelpTextHash, {Text(String)});
         RawCall(BeginHelpTextHash, {Text(String)});
       },
       {"BeginHelpText", "still open"}},
      {"a text command left open at the frame's end",
       [] { RawCall(BeginHelpTextHash, {Text(String)}); },
       {"text command still open"}},
      {"nativeCall without nativeInit", [] { nativeCall(); }, {"nativeCall without nativeInit"}},
      {"a null text", [] { RawCall(BeginHelpTextHash, {0}); }, {"BeginHelpText", "null address"}},
      {"a script that never yields", [] { for (;;) TickCount(); }, {"in one frame without yielding"}},
  };
  for (const Case& c : cases) {
    sim::Sim s(json::object(), TestPlugin(c.body));
    s.RunFrames(3);
    ASSERT_TRUE(s.Error()) << c.what;
    for (const std::string& part : c.expected) EXPECT_NE(s.Error()->find(part), std::string::npos) << *s.Error();
    if (c.what != std::string("a text command left open at the frame's end")) {
      EXPECT_FALSE(BodyFinished) << c.what << ": the script ran on after the error";
    }
    EXPECT_FALSE(s.Run()) << c.what;
  }
}

TEST(SimHost, ScriptWaitResumesAfterTheVirtualTime) {
  std::vector<uint32_t> times;
  sim::Sim s(json{{"frameMs", 16}, {"startTick", 1000}}, TestPlugin([&] {
               for (uint32_t ms : {0u, 0u, 100u, 16u, 1u, 17u}) {
                 times.push_back(TickCount());
                 scriptWait(ms);
               }
               times.push_back(TickCount());
             }));
  s.RunFrames(40);
  ASSERT_FALSE(s.Error()) << *s.Error();
  // 0: next frame; 100: the first frame 100 ms or more later (7 frames); 1 and 16: one
  // frame; 17: two frames.
  EXPECT_EQ(times, (std::vector<uint32_t>{1000, 1016, 1032, 1144, 1160, 1176, 1208}));
}

TEST(SimHost, ClockWrapsAtTwoToThe32) {
  std::vector<uint32_t> times;
  sim::Sim s(json{{"frameMs", 16}, {"startTick", 4294967168u}}, TestPlugin([&] {
               for (int i = 0; i < 3; ++i) {
                 times.push_back(TickCount());
                 scriptWait(100);
               }
             }));
  s.RunFrames(30);
  ASSERT_FALSE(s.Error()) << *s.Error();
  EXPECT_EQ(times, (std::vector<uint32_t>{4294967168u, 4294967280u, 96u}));
}

TEST(SimHost, HeldKeyRepeatsAfter500MsThenEvery33AndKeyUpEndsIt) {
  sim::Sim s(json{{"frameMs", 1},
                  {"startTick", 5000},
                  {"steps", {{{"key", "F5"}, {"down", true}}, {{"wait", 600}}, {{"key", "F5"}, {"down", false}}}}},
             TestPlugin(nullptr));
  ASSERT_TRUE(s.Run()) << *s.Error();
  ASSERT_EQ(Keys.size(), 6u);
  EXPECT_EQ(Keys[0].key, 0x74u);
  EXPECT_EQ(Keys[0].time, 5000u);
  EXPECT_EQ(Keys[0].wasDownBefore, 0);
  const uint32_t repeats[] = {5500, 5533, 5566, 5599};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Keys[1 + i].time, repeats[i]);
    EXPECT_EQ(Keys[1 + i].wasDownBefore, 1);
    EXPECT_EQ(Keys[1 + i].isUpNow, 0);
  }
  EXPECT_EQ(Keys[5].time, 5600u);
  EXPECT_EQ(Keys[5].isUpNow, 1);
  EXPECT_EQ(Keys[5].wasDownBefore, 1);
}

TEST(SimHost, RawKeyMessagesReachTheCallbackAsSent) {
  sim::Sim s(json::object(), TestPlugin(nullptr));
  s.SendKeyMessage(300, 7, 0, 0, 0, 1, 0);
  ASSERT_EQ(Keys.size(), 1u);
  EXPECT_EQ(Keys[0].key, 300u);
  EXPECT_EQ(Keys[0].repeats, 7);
  // A key-down with no key-up stays as the last message: no repeats are made up.
  s.RunFor(1000);
  EXPECT_EQ(Keys.size(), 1u);
}

TEST(SimHost, TimelineAndSnapshotShowWhatThePlayerNotices) {
  int32_t removedSlot = -1;
  int32_t unreadable = 12345;
  sim::Sim s(json{{"steps", {{{"wait", 32}}, {{"snapshot", "lit"}}, {{"statReadable", false}}, {{"wait", 48}}}}},
             TestPlugin([&] {
               SetNotificationTextEntry("STRING");
               AddTextComponentString("Hi");
               DrawNotification(false, false);
               int32_t blip = AddBlipForCoord(1.0f, 2.0f, 3.0f);
               BeginBlipName("STRING");
               AddTextComponentString("Gas Station");
               EndBlipName(blip);
               scriptWait(0);
               SetBlipFlashes(blip, true);
               SetBlipRoute(blip, true);
               PlaySoundFrontend(-1, "Beep", "Set", false);
               BeginHelpText("STRING");
               AddTextComponentString("Press ~INPUT_CONTEXT~");
               EndHelpText(0, false, true, 1);
               StatSetInt(GetHashKey("SP1_TOTAL_CASH"), 4000, true);
               scriptWait(0);
               RemoveBlip(&blip);
               removedSlot = blip;
               StatGetInt(GetHashKey("SP0_TOTAL_CASH"), &unreadable, -1);
             }));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const std::string timeline = s.Timeline();
  const char* const expected[] = {
      // What a frame changed is told at its end: markers before notifications.
      "blip 1 added at (1.0, 2.0, 3.0) \"Gas Station\"",
      "notification 1: \"Hi\"",
      "sound Beep (Set)",
      "blip 1 flashing",
      "blip 1 GPS route on",
      "help text (beep): \"Press ~INPUT_CONTEXT~\"",
      "cash of character 1: 5000 -> 4000 (-1000)",
      "blip 1 removed",
      "help text gone",
  };
  timeline_test::ExpectInOrder(timeline, std::vector<std::string>(std::begin(expected), std::end(expected)));
  const json& lit = s.Snapshots().at(0);
  EXPECT_EQ(lit["blips"][0]["name"], "Gas Station");
  EXPECT_EQ(lit["blips"][0]["flashes"], true);
  EXPECT_EQ(lit["helpText"], "Press ~INPUT_CONTEXT~");
  EXPECT_EQ(lit["cash"], json({5000, 4000, 5000}));
  EXPECT_EQ(lit["notifications"][0]["text"], "Hi");
  EXPECT_EQ(removedSlot, 0) << "RemoveBlip zeroes the caller's handle";
  EXPECT_EQ(unreadable, 12345) << "an unreadable stat leaves the out value alone";
  EXPECT_EQ(s.Calls("StatGetInt").back()["ret"], false);
}

// The game takes any bytes: a Windows-1252 text, a UTF-8 character cut short. The
// trace and snapshots carry them as U+FFFD, the timeline as \xNN, and the run goes on.
TEST(SimHost, TextsThatAreNotUtf8AreTracedAndShown) {
  const std::string cp1252 = "R\xE9servoir vide";
  const std::string cut = "Tank \xC3";  // the first byte of a two-byte character
  sim::SimOptions options = TestPlugin([&] {
    SetNotificationTextEntry("STRING");
    AddTextComponentString(cp1252.c_str());
    DrawNotification(false, false);
    for (;;) {  // help text shows for the frame it is given in
      BeginHelpText("STRING");
      AddTextComponentString(cut.c_str());
      EndHelpText(0, false, true, -1);
      scriptWait(0);
    }
  });
  sim::Sim s(json{{"ini", "[NOTIFICATIONS]\r\nnoteEmpty=R\u00e9servoir vide\r\n"},
                  {"iniEncoding", "windows-1252"},
                  {"steps", {{{"wait", 32}}, {{"snapshot", "bytes"}}}}},
             options);
  ASSERT_TRUE(s.Run()) << *s.Error();
  const json& shot = s.Snapshots().at(0);
  EXPECT_EQ(shot["notifications"][0]["text"], "R\uFFFDservoir vide");
  EXPECT_EQ(shot["helpText"], "Tank \uFFFD");
  EXPECT_EQ(shot["settings"], "[NOTIFICATIONS]\r\nnoteEmpty=R\uFFFDservoir vide\r\n");
  EXPECT_EQ(s.SettingsBytes(), "[NOTIFICATIONS]\r\nnoteEmpty=" + cp1252 + "\r\n");
  EXPECT_EQ(s.Calls("AddTextComponentString").at(0)["args"][0], "R\uFFFDservoir vide");
  const std::string timeline = s.Timeline();
  EXPECT_NE(timeline.find("notification 1: \"R\\xE9servoir vide\""), std::string::npos) << timeline;
  EXPECT_NE(timeline.find("help text (beep): \"Tank \\xC3\""), std::string::npos) << timeline;
}

struct Guard {
  ~Guard() { ++UnwoundGuards; }
};

TEST(SimHost, UnloadUnwindsTheScriptStackAndDetaches) {
  UnwoundGuards = 0;
  {
    sim::Sim s(json::object(), TestPlugin([] {
                 Guard guard;
                 std::vector<std::string> held(10, std::string(100, 'x'));  // freed by the unwind
                 for (;;) scriptWait(0);
               }));
    s.RunFrames(5);
    EXPECT_EQ(UnwoundGuards, 0);
    s.Unload();
    EXPECT_EQ(UnwoundGuards, 1);
    EXPECT_FALSE(s.Error()) << *s.Error();
  }
  // Also after an error: the context that stopped inside a call is unwound too.
  {
    sim::Sim s(json::object(), TestPlugin([] {
                 Guard guard;
                 RawCall(0x1234, {});
               }));
    s.RunFrames(2);
    ASSERT_TRUE(s.Error());
  }
  EXPECT_EQ(UnwoundGuards, 2);
}

TEST(SimHost, TwoFreshLoadsOfThePlugInGiveTheSameTrace) {
  const std::string scenario = sim::DefaultScenarioText();
  std::vector<std::string> first;
  {
    sim::Sim s(scenario);
    ASSERT_TRUE(s.Run()) << *s.Error();
    first = s.TraceLines();
  }
  sim::Sim again(scenario);
  ASSERT_TRUE(again.Run()) << *again.Error();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, again.TraceLines());
}

}  // namespace

// GET_CLOSEST_VEHICLE with flags 70 returns only cars and bikes that are not police
// cars: a nearer vehicle of another kind is passed over for the car farther away.
TEST(SimModel, ClosestVehicleWithFlags70PassesOverAllButCarsAndBikes) {
  const struct {
    const char* what;
    json nearer;
  } cases[] = {
      {"police car", {{"kind", "police"}, {"class", 18}}},
      {"trailer", {{"kind", "trailer"}, {"class", 11}}},
      {"boat", {{"class", 14}}},
      {"helicopter", {{"class", 15}}},
      {"plane", {{"class", 16}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json nearer = c.nearer;
    nearer["name"] = "nearer";
    nearer["pos"] = {0, 2, 0};
    GameHandle cars = -1, any = -1, alone = -1;
    sim::Sim s(json{{"vehicles", {nearer, {{"name", "car"}, {"class", 4}, {"pos", {0, 4, 0}}}}},
                    {"steps", {{{"wait", 32}}, {{"remove", "car"}}, {{"wait", 32}}}}},
               TestPlugin([&] {
                 cars = GetClosestVehicle(0, 0, 0, 5, 0, 70);
                 any = GetClosestVehicle(0, 0, 0, 5, 0, 0);
                 scriptWait(20);
                 alone = GetClosestVehicle(0, 0, 0, 5, 0, 70);
               }));
    ASSERT_TRUE(s.Run()) << *s.Error();
    EXPECT_EQ(any, s.vehicle("nearer").handle);
    EXPECT_NE(cars, any);
    EXPECT_GT(cars, 0) << "the car 4 m away";
    EXPECT_EQ(alone, 0) << "with the car gone, none";
  }
  GameHandle motorbike = -1;
  sim::Sim bike(json{{"vehicles", {{{"name", "bike"}, {"class", 8}, {"pos", {0, 2, 0}}}}}},
                TestPlugin([&] { motorbike = GetClosestVehicle(0, 0, 0, 5, 0, 70); }));
  bike.RunFrames(2);
  EXPECT_EQ(motorbike, bike.vehicle("bike").handle);
}

// The road distance is the game's failure value 100000 when either point lies beyond
// the road nodes loaded around the player, and a point's answer flips as the player
// moves across that edge.
TEST(SimModel, RoadDistanceFailsBeyondTheLoadedRoadNodes) {
  std::vector<float> answers;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  sim::Sim s(json{{"roadNodes", 1000}, {"roadFactor", 1.25}, {"player", {{"pos", {0, 0, 0}}}},
                  {"steps", {{{"wait", 32}}, {{"move", "player"}, {"pos", {0, 700, 0}}}, {{"wait", 32}}}}},
             TestPlugin([&] {
               const auto ask = [&] {
                 answers.push_back(TravelDistanceBetweenPoints(0, 0, 0, 0, 800, 0));
                 answers.push_back(TravelDistanceBetweenPoints(0, 1200, 0, 0, 800, 0));
                 answers.push_back(TravelDistanceBetweenPoints(0, 0, 0, nan, 0, 0));
                 answers.push_back(VectorDistance(0, 0, 0, 0, 1200, 0));
               };
               ask();
               scriptWait(40);
               ask();
             }));
  ASSERT_TRUE(s.Run()) << *s.Error();
  // At the origin: (0, 1200) lies beyond 1000 m; at (0, 700) the origin still lies
  // within, (0, 1200) now too. A point that is not a number is on no road; the
  // straight-line distance never fails.
  EXPECT_EQ(answers, (std::vector<float>{1000, 100000, 100000, 1200, 1000, 500, 100000, 1200}));
}

// GET_VEHICLE_PED_IS_USING answers the vehicle while the player gets in (still on
// foot, the engine off) and while the player gets out.
TEST(SimModel, VehiclePedIsUsingCountsGettingInAndOut) {
  struct Seen {
    GameHandle used;
    bool engine;
  };
  std::vector<Seen> seen;
  sim::Sim s(json{{"player", {{"pos", {0, -3, 0}}}},
                  {"vehicles", {{{"name", "car"}, {"class", 4}}}},
                  {"steps",
                   {{{"wait", 48}},
                    {{"enter", "car"}, {"ms", 64}},
                    {{"wait", 48}},
                    {{"leave", true}, {"ms", 64}},
                    {{"wait", 48}}}}},
             TestPlugin([&] {
               for (;;) {
                 const GameHandle v = VehiclePedIsUsing(PlayerPedId());
                 seen.push_back({v, v != 0 && IsVehicleEngineRunning(v)});
                 scriptWait(0);
               }
             }));
  ASSERT_TRUE(s.Run()) << *s.Error();
  const GameHandle car = s.vehicle("car").handle;
  std::string phases;  // '-' on foot, 'u' using with the engine off, 'E' with it running
  for (const Seen& f : seen) {
    const char c = f.used == 0 ? '-' : (f.engine ? 'E' : 'u');
    if (f.used != 0 && f.used != car) ADD_FAILURE() << "another vehicle: " << f.used;
    if (phases.empty() || phases.back() != c) phases += c;
  }
  EXPECT_EQ(phases, "-uEu-");
}

// A help text stays after its last post: for the standard 7.5 s when posted with -1 (or
// any duration that is not positive), for its duration when positive, so a help posted
// for 1 ms is gone the next frame. A new help takes the old one's place at once.
TEST(SimModel, HelpTextsLingerForTheirDuration) {
  struct Case {
    int32_t duration;
    uint32_t shownMs;  // after the post, in 50 ms frames
  };
  for (const Case c : {Case{-1, 7500}, Case{0, 7500}, Case{1, 50}, Case{2000, 2000}}) {
    SCOPED_TRACE(c.duration);
    sim::Sim s(json{{"frameMs", 50}}, TestPlugin([&] {
                 BeginHelpText("STRING");
                 AddTextComponentString("Press ~INPUT_CONTEXT~");
                 EndHelpText(0, false, false, c.duration);
                 for (;;) scriptWait(0);
               }));
    uint32_t shown = 0;
    for (int frame = 0; frame < 200 && !s.Error(); ++frame) {
      s.RunFrames(1);
      if (s.world().lastFrame.helpText) shown += 50;
    }
    ASSERT_FALSE(s.Error()) << *s.Error();
    EXPECT_EQ(shown, c.shownMs);
  }
  sim::Sim s(json{{"frameMs", 50}}, TestPlugin([&] {
               for (const char* text : {"first", "second"}) {
                 BeginHelpText("STRING");
                 AddTextComponentString(text);
                 EndHelpText(0, false, false, -1);
                 scriptWait(0);
               }
               for (;;) scriptWait(0);
             }));
  s.RunFrames(3);
  EXPECT_EQ(s.world().lastFrame.helpText, "second");
}

// The game gives a removed blip's handle to the next blip; the timeline tells the old
// blip's removal and the new one's arrival even when both happen in one frame.
TEST(SimModel, RemovedBlipHandlesAreReused) {
  int32_t first = 0, second = 0, third = 0, fourth = 0;
  sim::Sim s(json::object(), TestPlugin([&] {
               first = AddBlipForCoord(1, 0, 0);
               second = AddBlipForCoord(2, 0, 0);
               scriptWait(0);
               int32_t gone = first;
               RemoveBlip(&gone);
               third = AddBlipForCoord(3, 0, 0);
               scriptWait(0);
               gone = second;
               RemoveBlip(&gone);
               scriptWait(0);
               fourth = AddBlipForCoord(4, 0, 0);
             }));
  s.RunFrames(5);
  ASSERT_FALSE(s.Error()) << *s.Error();
  EXPECT_EQ(third, first);
  EXPECT_EQ(fourth, second);
  const std::string timeline = s.Timeline();
  timeline_test::ExpectInOrder(timeline, {"blip 1 added at (1.0, 0.0, 0.0)", "blip 1 removed from (1.0, 0.0, 0.0)",
                                 "blip 1 added at (3.0, 0.0, 0.0)", "blip 2 removed from (2.0, 0.0, 0.0)",
                                 "blip 2 added at (4.0, 0.0, 0.0)"});
}

// The game takes up to 99 bytes of each text component and drops the rest; the
// timeline says so. Components of 99 bytes or fewer show whole, as many as the text
// entry takes.
TEST(SimModel, TextComponentsLongerThan99BytesAreCut) {
  static const std::string Long(120, 'a');
  static const std::string Piece(99, 'b');
  sim::Sim s(json::object(), TestPlugin([&] {
               SetNotificationTextEntry("CELL_EMAIL_BCON");
               AddTextComponentString(Piece.c_str());
               AddTextComponentString(Piece.c_str());
               DrawNotification(false, false);
               BeginHelpText("STRING");
               AddTextComponentString(Long.c_str());
               EndHelpText(0, false, false, -1);
             }));
  s.RunFrames(1);
  ASSERT_FALSE(s.Error()) << *s.Error();
  ASSERT_EQ(s.world().notifications.size(), 1u);
  EXPECT_EQ(s.world().notifications[0].text, Piece + Piece);
  EXPECT_EQ(s.Snapshot("")["helpText"], std::string(99, 'a'));
  EXPECT_NE(s.Timeline().find("text component cut to 99 bytes: \"" + Long + "\" shows as \"" + std::string(99, 'a')),
            std::string::npos)
      << s.Timeline();
  EXPECT_EQ(s.Timeline().find("cut to 99 bytes: \"b"), std::string::npos);
}
