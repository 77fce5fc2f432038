// pictures/: the pictures and the fuel chart's data. It may use model/ only.
//
// Pictures of the model game as PNG files: the screen of the frame just drawn, as the
// player would see it, a top-down map of the world around the player, and the fuel
// chart of the run so far. Drawn with cairo on Linux; the Windows build of the host
// has none (PicturesAvailable is false).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "pictures/fuel_chart.h"
#include "model/world.h"

namespace sim {

// False on a host built without pictures.
bool PicturesAvailable();
// Why this build draws none, for its messages.
inline constexpr const char* NoPicturesReason =
    "this build of tankora-sim draws no pictures; the Linux build does";

// The screen at the world's screen size: the frame's rectangles and texts, the
// notification feed, the help text and the subtitle over a plain dark backdrop.
// Throws std::runtime_error when the picture cannot be made or written.
void WriteScreenPicture(const World& world, const std::filesystem::path& file);
// The map: stations, GPS routes, the player and every vehicle, a scale bar and a
// legend headed by title; reach as for ChooseMapView. Throws std::runtime_error as above.
void WriteMapPicture(const World& world, const std::string& title, const std::filesystem::path& file,
                     double reach = 0);

// The chart: each vehicle's litres and the characters' cash over the run's seconds,
// with its moments marked; headed by title. Throws std::runtime_error as above.
void WriteChartPicture(const FuelChart& chart, const std::string& title, const std::filesystem::path& file);

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// Colours the pictures use, for whoever reads the pixels back.
inline constexpr Rgb ScreenBackdrop = {28, 31, 36};
inline constexpr Rgb MapGround = {36, 44, 40};
inline constexpr Rgb MapStationBadge = {32, 120, 210};
inline constexpr Rgb MapStationPump = {250, 250, 250};
inline constexpr Rgb MapFlashRing = {255, 200, 40};

// How the map places the world: north up, centred on the player.
struct MapView {
  int width = 0, height = 0;  // the whole picture, pixels
  int mapSize = 0;            // the square map area at the left, pixels
  double centreX = 0, centreY = 0;  // world metres at the map area's centre
  double pixelsPerMetre = 1;
};
inline constexpr double MapFlashRingRadius = 19;  // pixels from a station's position

// The map reaches reach metres from the player to each edge; with reach 0 it is
// chosen so that every vehicle and every blip are inside.
MapView ChooseMapView(const World& world, double reach = 0);
// A world position's pixel (x right, y down) in the picture.
void MapPixel(const MapView& view, const Vec3& pos, double& x, double& y);

// The chart's colours: a line per vehicle (in the order they got a tank; the palette
// repeats), the cash lines, bands behind the lines for moments with a length and
// upright marks for the others.
inline constexpr Rgb ChartBackdrop = {28, 31, 36};
inline constexpr Rgb ChartPlotArea = {38, 42, 48};
inline constexpr Rgb ChartVehicleColours[] = {{80, 170, 255}, {255, 120, 200}, {170, 230, 90}, {250, 250, 250}};
inline constexpr Rgb ChartCashColours[] = {{230, 200, 90}, {120, 220, 210}, {250, 140, 90}};
inline constexpr Rgb ChartRefuellingBand = {36, 86, 56};
inline constexpr Rgb ChartPourBand = {96, 64, 36};
inline constexpr Rgb ChartMenuBand = {64, 58, 104};
inline constexpr Rgb ChartLowFuelMark = {255, 190, 40};
inline constexpr Rgb ChartEmptyMark = {235, 60, 60};

// Where the chart puts the run: seconds along both plots, litres up the upper one and
// cash up the lower one.
struct ChartView {
  int width = 0, height = 0;
  double left = 0, right = 0;              // the plots' x extent, pixels
  double litresTop = 0, litresBottom = 0;  // pixels
  double cashTop = 0, cashBottom = 0;
  double seconds = 1;                      // the x axis runs from 0 to this
  double litresMax = 1;                    // the litres axis from 0 to this
  double cashMin = 0, cashMax = 1;
  double secondsStep = 1, litresStep = 1, cashStep = 1;  // between the axes' numbers
};
ChartView ChooseChartView(const FuelChart& chart);
double ChartX(const ChartView& view, double seconds);
double ChartLitresY(const ChartView& view, double litres);
double ChartCashY(const ChartView& view, double cash);

}  // namespace sim
