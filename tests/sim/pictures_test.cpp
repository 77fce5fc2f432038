// The host's pictures: screenshots of the frame just drawn, maps of the world and the
// fuel chart of a run, checked pixel by pixel where the game's draw calls and the
// run's moments put things.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cli.h"
#include "fuel/fuel_state.h"
#include "fuel_support.h"
#include "game/game_ops.h"
#include "pictures/pictures.h"
#include "scenario/scenario.h"
#include "test_files.h"
#include "ui/hud.h"

namespace {

using namespace fuel_test;
namespace fs = std::filesystem;

// A PNG read back, its pixels as opaque colours.
class Picture {
 public:
  explicit Picture(const fs::path& file) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.string().c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      width_ = cairo_image_surface_get_width(s);
      height_ = cairo_image_surface_get_height(s);
      const int stride = cairo_image_surface_get_stride(s);
      const unsigned char* data = cairo_image_surface_get_data(s);
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          pixels_.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
    }
    cairo_surface_destroy(s);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  sim::Rgb At(double x, double y) const {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    if (ix < 0 || iy < 0 || ix >= width_ || iy >= height_) return {};
    const uint32_t p = pixels_[static_cast<size_t>(iy * width_ + ix)];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
  }
  // Whether a pixel close to the colour lies in the box [x0, x1) x [y0, y1).
  bool Has(sim::Rgb c, double x0, double y0, double x1, double y1, int tolerance = 12) const {
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
      for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
        if (Near(At(x, y), c, tolerance)) return true;
    return false;
  }
  static bool Near(sim::Rgb a, sim::Rgb b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

std::string Show(sim::Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Black of the given alpha over the backdrop.
sim::Rgb Darkened(sim::Rgb c, int alpha) {
  auto channel = [alpha](int v) { return static_cast<uint8_t>(std::lround(v * (255.0 - alpha) / 255.0)); };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

class PictureTest : public testing::Test {
 protected:
  void SetUp() override { folder_ = test_files::FreshFolder("pictures"); }
  void TearDown() override { fs::remove_all(folder_); }
  sim::SimOptions Options(sim::SimOptions options = {}) {
    options.picturesDir = folder_.string();
    return options;
  }
  fs::path folder_;
};

TEST_F(PictureTest, FuelBarFillAndBackgroundWhereTheFrameDrewThem) {
  const struct {
    const char* name;
    int width;
    double aspect;
  } screens[] = {{"16:9", 1920, 16.0 / 9.0}, {"4:3", 1440, 4.0 / 3.0}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    const json size = {{"width", screen.width}, {"height", 1080}, {"aspect", screen.aspect}};
    sim::Sim s(CarScenario({{"fuelLevel", 0.0}}, {{{"engine", "car"}, {"on", false}}, {{"wait", 100}}}, {{"screen", size}}), Options());
    ASSERT_TRUE(s.Run()) << *s.Error();
    s.vehicle("car").decorators["CC_fInfluenceDirectThreat"] = 0.5f;
    const double a = (16.0 / 9.0) / screen.aspect;
    Hud.aspectFactor = static_cast<float>(a);
    s.RunFor(200);
    ASSERT_TRUE(s.Apply({{"screenshot", "bar"}})) << *s.Error();

    const Picture p(folder_ / "bar.png");
    ASSERT_EQ(p.width(), screen.width);
    ASSERT_EQ(p.height(), 1080);
    // Default bar: left 0.015, centre y 0.99, width 0.14 x a, fill 0.6 of 0.014 high.
    const double left = 0.015 * screen.width, y = 0.99 * 1080;
    const double width = 0.14 * a * screen.width;
    const sim::Rgb fill = {200, 100, 10};
    EXPECT_TRUE(Picture::Near(p.At(left + width / 4, y), fill)) << Show(p.At(left + width / 4, y));
    const sim::Rgb background = Darkened(sim::ScreenBackdrop, 120);
    EXPECT_TRUE(Picture::Near(p.At(left + width * 0.75, y), background)) << Show(p.At(left + width * 0.75, y));
    // Above the fill, inside the background: the background's colour too.
    EXPECT_TRUE(Picture::Near(p.At(left + width / 4, y - 0.4 * 0.014 * 1080), background));

    int barPixels = 0, fillPixels = 0;
    for (int x = 0; x < p.width(); ++x) {
      barPixels += Picture::Near(p.At(x, y), sim::ScreenBackdrop, 3) ? 0 : 1;
      fillPixels += Picture::Near(p.At(x, y), fill, 3) ? 1 : 0;
    }
    EXPECT_NEAR(barPixels, 268.8, 1.5);  // the same on both screens of the same height
    EXPECT_NEAR(fillPixels, 134.4, 1.5);
  }
}

TEST_F(PictureTest, TextsHelpFeedAndSubtitleInTheirPlaces) {
  sim::Sim s(json{{"steps", json::array()}}, Options(ProbeOptions()));
  s.RunFrames(1);
  int32_t slotA = 0, slotB = 0;
  OnScript(s, [&] {
    PostNotification(slotA, "~r~older");
    PostNotification(slotB, "~b~newer");
    ShowSubtitle("~g~Subtitle", 5000);
  });
  const double textSize = 0.5 * 1080 / 27.0;  // em of scale 0.5, pixels
  OnScript(s, [&] {
    SetTextFont(0);
    SetTextScale(0.0f, 0.5f);
    SetTextColour(0, 255, 0, 255);
    SetTextEntry("STRING");
    AddTextComponentString("GREEN TEXT");
    DrawText(0.5f, 0.3f);
    SetTextFont(1);
    SetTextScale(0.0f, 0.5f);
    SetTextColour(255, 0, 255, 255);
    SetTextCentre(true);
    SetTextEntry("STRING");
    AddTextComponentString("Centred");
    DrawText(0.5f, 0.5f);
    ShowHelpText("Hold ~INPUT_CONTEXT~ to refuel with jerry can.", false);
  });
  ASSERT_TRUE(s.Apply({{"screenshot", "texts"}})) << *s.Error();
  const Picture p(folder_ / "texts.png");
  const double w = 1920, h = 1080;

  // A text's top-left corner at its position, in its colour; none of it above or left.
  const sim::Rgb green = {0, 255, 0};
  EXPECT_TRUE(p.Has(green, 0.5 * w, 0.3 * h, 0.5 * w + 8 * textSize, 0.3 * h + 1.2 * textSize));
  EXPECT_FALSE(p.Has(green, 0, 0, w, 0.3 * h - 1));
  EXPECT_FALSE(p.Has(green, 0, 0, 0.5 * w - 1, h));
  // A centred text spreads to both sides of its position.
  const sim::Rgb magenta = {255, 0, 255};
  EXPECT_TRUE(p.Has(magenta, 0.5 * w - 4 * textSize, 0.5 * h, 0.5 * w - 2, 0.5 * h + 1.2 * textSize));
  EXPECT_TRUE(p.Has(magenta, 0.5 * w + 2, 0.5 * h, 0.5 * w + 4 * textSize, 0.5 * h + 1.2 * textSize));

  // The help box at the top left: dark, white text and a light key cap.
  const double boxLeft = 0.015 * w, helpTop = 0.015 * h;
  EXPECT_TRUE(Picture::Near(p.At(boxLeft + 6, helpTop + 6), Darkened(sim::ScreenBackdrop, 191), 3))
      << Show(p.At(boxLeft + 6, helpTop + 6));
  EXPECT_TRUE(p.Has({255, 255, 255}, boxLeft, helpTop, boxLeft + 0.3 * h, helpTop + 0.06 * h, 4));
  EXPECT_TRUE(p.Has({235, 235, 235}, boxLeft, helpTop, boxLeft + 0.3 * h, helpTop + 0.06 * h, 2));

  // The feed above 0.80 of the height, newest lowest: blue in the lower box, red above it.
  const double feedBottom = 0.80 * h, boxHeight = 0.035 * h;
  const double feedRight = boxLeft + 0.25 * h;
  const sim::Rgb red = {224, 50, 50}, blue = {93, 182, 229};
  EXPECT_TRUE(p.Has(blue, boxLeft, feedBottom - boxHeight, feedRight, feedBottom));
  EXPECT_FALSE(p.Has(red, boxLeft, feedBottom - boxHeight, feedRight, feedBottom));
  EXPECT_TRUE(p.Has(red, boxLeft, feedBottom - 2.5 * boxHeight, feedRight, feedBottom - boxHeight));
  EXPECT_FALSE(p.Has(blue, 0, feedBottom, w, h));

  // The subtitle at the bottom centre.
  const sim::Rgb subtitleGreen = {114, 204, 114};
  EXPECT_TRUE(p.Has(subtitleGreen, 0.4 * w, 0.85 * h, 0.6 * w, 0.93 * h));
  EXPECT_FALSE(p.Has(subtitleGreen, 0, 0, w, 0.85 * h));
}

TEST_F(PictureTest, AScreenshotBeforeAnyFrameIsAnErrorAndWritesNothing) {
  sim::Sim s(json{{"steps", {{{"screenshot", "early"}}}}}, Options());
  EXPECT_FALSE(s.Run());
  ASSERT_TRUE(s.Error());
  EXPECT_NE(s.Error()->find("step 1: screenshot \"early\": no frame has been drawn yet"), std::string::npos)
      << *s.Error();
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(PictureTest, MapShowsStationsFlashingRingsAndTheRoute) {
  sim::Sim s(json{{"player", {{"pos", {10, 20, 0}}}}}, Options(ProbeOptions()));
  s.RunFrames(1);
  int32_t flashing = 0, plain = 0;
  OnScript(s, [&] {
    flashing = AddBlipForCoord(310.0f, 220.0f, 0.0f);
    SetBlipFlashes(flashing, true);
    SetBlipRoute(flashing, true);
    SetBlipRouteColour(flashing, 4);
    plain = AddBlipForCoord(-140.0f, -380.0f, 0.0f);
  });
  ASSERT_TRUE(s.Apply({{"map", "stations"}})) << *s.Error();
  const Picture p(folder_ / "stations.png");
  const sim::MapView view = sim::ChooseMapView(s.world());
  ASSERT_EQ(p.width(), view.width);

  struct Station {
    const char* name;
    sim::Vec3 pos;
    bool ringed;
  };
  const Station stations[] = {{"flashing", {310, 220, 0}, true}, {"plain", {-140, -380, 0}, false}};
  for (const Station& st : stations) {
    SCOPED_TRACE(st.name);
    double x = 0, y = 0;
    sim::MapPixel(view, st.pos, x, y);
    ASSERT_GT(x, 20);
    ASSERT_LT(x, view.mapSize - 20);
    ASSERT_GT(y, 20);
    ASSERT_LT(y, view.mapSize - 20);
    EXPECT_TRUE(Picture::Near(p.At(x, y), sim::MapStationPump)) << Show(p.At(x, y));
    const sim::Rgb ring = p.At(x + sim::MapFlashRingRadius, y);
    EXPECT_EQ(Picture::Near(ring, sim::MapFlashRing), st.ringed) << Show(ring);
  }
  // The route from the player to the flashing station, in route colour 4.
  double x = 0, y = 0;
  sim::MapPixel(view, {160, 120, 0}, x, y);  // halfway
  EXPECT_TRUE(Picture::Near(p.At(x, y), {240, 240, 240}, 4)) << Show(p.At(x, y));
  sim::MapPixel(view, {-65, -180, 0}, x, y);  // halfway to the other: no route
  EXPECT_FALSE(Picture::Near(p.At(x, y), {240, 240, 240}, 40)) << Show(p.At(x, y));

  // A chosen reach: 350 m from the player to the edges, the flashing station near the right one.
  ASSERT_TRUE(s.Apply({{"map", "near"}, {"reach", 350}})) << *s.Error();
  const sim::MapView near = sim::ChooseMapView(s.world(), 350);
  EXPECT_DOUBLE_EQ(near.pixelsPerMetre, near.mapSize / 700.0);
  sim::MapPixel(near, {310, 220, 0}, x, y);
  EXPECT_GT(x, near.mapSize * 0.9);
  const Picture zoomed(folder_ / "near.png");
  EXPECT_TRUE(Picture::Near(zoomed.At(x, y), sim::MapStationPump)) << Show(zoomed.At(x, y));
}

// What a faulty plug-in or a far-flung scenario hands the pictures still gives one:
// non-finite rectangles are left out, broken UTF-8 is shown as "?", and a map far
// from the origin finishes.
TEST_F(PictureTest, HostileValuesStillGiveAPicture) {
  sim::Sim s(json{{"player", {{"pos", {1e30, -1e30, 0}}}}, {"vehicles", {{{"name", "far"}, {"pos", {-3e38, 3e38, 0}}}}}},
             Options(ProbeOptions()));
  s.RunFrames(1);
  OnScript(s, [&] {
    DrawRect(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.2f, 0.2f, 255, 0, 0, 255);
    DrawRect(0.5f, 0.5f, std::numeric_limits<float>::infinity(), 0.2f, 255, 0, 0, 255);
    DrawRect(0.5f, 0.5f, 0.01f, 0.01f, 0, 0, 255, 9999);
  });
  // Straight into the feed: the trace would not take these bytes from a game operation.
  s.world().notifications.push_back({99, "\xff\xfe ~g~green \xed\xa0\x80 \xc0\xaf", s.Now()});
  ASSERT_TRUE(s.Apply({{"screenshot", "hostile"}})) << *s.Error();
  ASSERT_TRUE(s.Apply({{"map", "far"}})) << *s.Error();
  const Picture p(folder_ / "hostile.png");
  EXPECT_FALSE(p.Has({255, 0, 0}, 0, 0, p.width(), p.height(), 40));
  EXPECT_TRUE(Picture::Near(p.At(0.5 * 1920, 0.5 * 1080), {0, 0, 255}));  // alpha cut to 255
  // The text after the broken bytes is still drawn.
  EXPECT_TRUE(p.Has({114, 204, 114}, 0, 0.7 * 1080, 0.3 * 1920, 0.8 * 1080));
  EXPECT_GT(Picture(folder_ / "far.png").width(), 0);
}

// The command line draws pictures only into the folder --screenshots names; without
// it, nothing is written beside the trace or in the current folder.
TEST_F(PictureTest, CommandLineWritesOnlyIntoTheFolderAskedFor) {
  const fs::path scenario = folder_ / "scenario.json";
  test_files::WriteBytes(scenario, R"({"steps": [{"wait": 100}, {"screenshot": "shot"}, {"map": "map.png"}]})");
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"tankora-sim", scenario.string(), "-q"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return sim::RunCli(static_cast<int>(argv.size()), argv.data());
  };
  EXPECT_EQ(run({"--screenshots", (folder_ / "given").string()}), 0);
  EXPECT_EQ(Picture(folder_ / "given" / "shot.png").width(), 1920);
  EXPECT_EQ(Picture(folder_ / "given" / "map.png").width(), sim::ChooseMapView(sim::World(30, sim::GameCode{})).width);

  fs::create_directories(folder_ / "traced");
  const fs::path here = fs::current_path();
  fs::current_path(folder_ / "traced");
  const int status = run({"--trace", (folder_ / "traced" / "t.jsonl").string()});
  fs::current_path(here);
  EXPECT_EQ(status, 0);
  std::vector<std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_ / "traced")) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"t.jsonl"});

  // The timeline says where each picture went, or why it was not drawn.
  sim::SimOptions options;
  options.picturesDir = (folder_ / "told").string();
  sim::Sim drawn(json::parse(test_files::ReadBytes(scenario)), options);
  ASSERT_TRUE(drawn.Run());
  EXPECT_NE(drawn.Timeline().find("> screenshot \"shot\" -> " + (folder_ / "told" / "shot.png").generic_string()),
            std::string::npos) << drawn.Timeline();
  sim::Sim notDrawn(json::parse(test_files::ReadBytes(scenario)));
  ASSERT_TRUE(notDrawn.Run());
  EXPECT_NE(notDrawn.Timeline().find("> map \"map.png\": not drawn (--screenshots DIR draws the pictures into DIR)"),
            std::string::npos) << notDrawn.Timeline();
  EXPECT_EQ(notDrawn.PicturesDrawn(), 0u);
  EXPECT_EQ(notDrawn.PictureSteps(), 2u);
}

// The seconds since the run's start of the first timeline line that holds text.
double TimelineSeconds(const std::string& timeline, const std::string& text) {
  const size_t at = timeline.find(text);
  if (at == std::string::npos) return -1;
  const size_t start = timeline.rfind('[', at);
  return std::stod(timeline.substr(start + 1, timeline.find(']', start) - start - 1));
}

double SnapshotLitres(const json& snapshot) {
  const json& decorators = snapshot["vehicles"][0]["decorators"];
  return decorators["CC_fInfluenceShouting"].get<double>() * decorators["CC_fInfluenceDirectThreat"].get<double>();
}

// The built-in scenario has every moment: the menu, low fuel twice, a paid refuelling,
// a tank run dry and a jerry-can pour. Each is drawn where the timeline tells it.
TEST_F(PictureTest, ChartDrawsTheTankTheCashAndEveryMomentWhereTheRunHadThem) {
  sim::Sim s(sim::ParseScenarioText(sim::DefaultScenarioText(), "built-in"), Options());
  ASSERT_TRUE(s.Run()) << *s.Error();
  const Picture p(folder_ / "fuel-chart.png");
  const sim::ChartView view = sim::ChooseChartView(s.Chart());
  ASSERT_EQ(p.width(), view.width);
  ASSERT_EQ(p.height(), view.height);
  const std::string timeline = s.Timeline();
  const double end = TimelineSeconds(timeline, "> chart \"fuel-chart\"");
  EXPECT_NEAR(view.seconds, end, 0.02);
  EXPECT_DOUBLE_EQ(view.litresMax, 40);  // the sultan's tank

  // The tank's line through what the snapshots held, the cash line through the cash.
  const sim::Rgb tank = sim::ChartVehicleColours[0], cash = sim::ChartCashColours[0];
  for (const json& snapshot : s.Snapshots()) {
    if (snapshot["vehicles"][0]["decorators"].empty()) continue;
    SCOPED_TRACE(snapshot["snapshot"].get<std::string>());
    const double seconds = (snapshot["t"].get<uint32_t>() - 100000) / 1000.0;
    const double x = sim::ChartX(view, seconds);
    const double y = sim::ChartLitresY(view, SnapshotLitres(snapshot));
    EXPECT_TRUE(p.Has(tank, x - 3, y - 3, x + 4, y + 4, 30)) << seconds << " s, " << SnapshotLitres(snapshot) << " L";
    const double cashY = sim::ChartCashY(view, snapshot["cash"][0].get<double>());
    EXPECT_TRUE(p.Has(cash, x - 3, cashY - 3, x + 4, cashY + 4, 30)) << snapshot["cash"][0];
  }

  // Marks at their moments, bands between their ends, seen at a height the line is not.
  const double clear = sim::ChartLitresY(view, 37);
  auto column = [&](double seconds) { return sim::ChartX(view, seconds); };
  const struct {
    const char* name;
    double seconds;
    sim::Rgb colour;
  } moments[] = {
      {"menu", (TimelineSeconds(timeline, "menu opened") + TimelineSeconds(timeline, "menu closed")) / 2,
       sim::ChartMenuBand},
      {"low fuel", TimelineSeconds(timeline, "blip 2 flashing"), sim::ChartLowFuelMark},
      {"refuelling", TimelineSeconds(timeline, "\"Refueling...\"") + 1, sim::ChartRefuellingBand},
      {"empty", TimelineSeconds(timeline, "sultan: engine stopped"), sim::ChartEmptyMark},
      {"pour", (TimelineSeconds(timeline, "fire_intro") + TimelineSeconds(timeline, "pour ends")) / 2,
       sim::ChartPourBand},
  };
  for (const auto& m : moments) {
    SCOPED_TRACE(m.name);
    ASSERT_GT(m.seconds, 0);
    const double x = column(m.seconds);
    EXPECT_TRUE(p.Has(m.colour, x - 2, clear - 2, x + 3, clear + 3, 3)) << Show(p.At(x, clear));
  }
  const double lowFuelX = column(TimelineSeconds(timeline, "blip 2 flashing"));
  EXPECT_FALSE(p.Has(sim::ChartLowFuelMark, lowFuelX + 8, clear, lowFuelX + 30, clear + 1, 3))
      << "the mark is a line, not a band";
  // While the car just drove, nothing is marked.
  for (const sim::Rgb marked : {sim::ChartMenuBand, sim::ChartLowFuelMark, sim::ChartRefuellingBand,
                                sim::ChartEmptyMark, sim::ChartPourBand})
    EXPECT_FALSE(p.Has(marked, column(10), view.litresTop, column(20), view.litresBottom, 3)) << Show(marked);
}

// The record stays bounded over a long run, keeps where the line starts, ends and
// breaks, and a tank set up again after a gap starts a new stretch.
TEST(FuelChart, LongRunsKeepABoundedLineWithItsEndsAndGaps) {
  sim::World w(30, sim::GameCode{});
  sim::Vehicle wanted;
  wanted.name = "car";
  sim::Vehicle& car = w.Spawn(wanted, 40.0f, 0, 1.0f, 1.0f);
  car.decorators["CC_iState"] = int32_t{1};
  car.decorators["CC_fInfluenceShouting"] = 40.0f;
  sim::FuelChart chart;
  const uint32_t frames = 200000;  // about 53 minutes at 16 ms
  for (uint32_t f = 0; f < frames; ++f) {
    car.decorators["CC_fInfluenceDirectThreat"] = 1.0f - static_cast<float>(f % 50000) / 50000.0f;
    if (f == 120000) car.decorators.erase("CC_iState");
    if (f == 130000) car.decorators["CC_iState"] = int32_t{1};
    chart.FrameEnded(w, f * 16, false);
  }
  ASSERT_EQ(chart.Tanks().size(), 1u);
  const std::vector<sim::ChartPoint>& points = chart.Tanks()[0].points;
  EXPECT_LE(points.size(), sim::FuelChart::MaxPoints);
  EXPECT_GT(points.size(), sim::FuelChart::MaxPoints / 4);
  EXPECT_EQ(points.front().ms, 0u);
  EXPECT_DOUBLE_EQ(points.front().value, 40.0);
  EXPECT_EQ(points.back().ms, (frames - 1) * 16);
  EXPECT_NEAR(points.back().value, 40.0 * (1.0 - (frames - 1) % 50000 / 50000.0), 1e-3);
  const auto gap = std::find_if(points.begin(), points.end(), [](const sim::ChartPoint& p) {
    return p.value == sim::ChartNoValue;
  });
  ASSERT_NE(gap, points.end());
  EXPECT_EQ(gap->ms, 120000u * 16);
  ASSERT_NE(gap + 1, points.end());
  EXPECT_GE((gap + 1)->ms, 130000u * 16);
  // Three refills (the fraction jumping back to 1) are refuelling moments; the cash,
  // never changed, is a flat line of two points.
  size_t refuels = 0;
  for (const sim::ChartMoment& m : chart.Moments()) refuels += m.kind == sim::ChartMomentKind::Refuelling ? 1 : 0;
  EXPECT_EQ(refuels, 3u);
  EXPECT_EQ(chart.Cash()[0].points.size(), 2u);
}

// --chart draws the whole run at its end, also when an error stopped it; a host
// without pictures refuses the option (the Windows build, tested under Wine).
TEST_F(PictureTest, CommandLineChartCoversTheRunEvenWhenItFails) {
  const fs::path scenario = folder_ / "scenario.json";
  test_files::WriteBytes(scenario, R"({"vehicles": [{"name": "car"}, {"name": "van"}],
    "steps": [{"enter": "car"}, {"wait": 2000}, {"enter": "van"}, {"wait": 1000}]})");
  const fs::path chart = folder_ / "run.png";
  std::vector<std::string> args = {"tankora-sim", scenario.string(), "-q", "--chart", chart.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  EXPECT_EQ(sim::RunCli(static_cast<int>(argv.size()), argv.data()), 1);  // entering while seated
  const Picture p(chart);
  ASSERT_EQ(p.width(), 1400);
  // The car's tank from its set-up to the error, two seconds in.
  sim::FuelChart seen;
  sim::World w(30, sim::GameCode{});
  seen.FrameEnded(w, 2000, false);
  const sim::ChartView view = sim::ChooseChartView(seen);
  EXPECT_NEAR(view.seconds, 2.0, 0.05);
  EXPECT_TRUE(p.Has(sim::ChartVehicleColours[0], sim::ChartX(view, 1.0) - 2, view.litresTop,
                    sim::ChartX(view, 1.0) + 3, view.litresBottom));
}

}  // namespace
