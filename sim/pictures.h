// Pictures of the model game as PNG files: the screen of the frame just drawn, as the
// player would see it, and a top-down map of the world around the player. Drawn with
// cairo on Linux; the Windows build of the host has none (PicturesAvailable is false).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "world.h"

namespace sim {

// False on a host built without pictures.
bool PicturesAvailable();

// The screen at the world's screen size: the frame's rectangles and texts, the
// notification feed, the help text and the subtitle over a plain dark backdrop.
// Throws std::runtime_error when the picture cannot be made or written.
void WriteScreenPicture(const World& world, const std::filesystem::path& file);
// The map: stations, GPS routes, the player and every vehicle, a scale bar and a
// legend headed by title; reach as for ChooseMapView. Throws std::runtime_error as above.
void WriteMapPicture(const World& world, const std::string& title, const std::filesystem::path& file,
                     double reach = 0);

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

}  // namespace sim
