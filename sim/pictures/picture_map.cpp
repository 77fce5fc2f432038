// The map picture: the model world from above, north up, centred on the player, with
// every blip as a fuel-pump icon (flashing ones ringed), GPS routes as lines from the
// player to their blip, the player and every vehicle pointing along their heading, a
// scale bar in metres and a legend beside the map.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "pictures/picture_canvas.h"
#include "pictures/pictures.h"

namespace sim {

namespace {

using namespace picture;

constexpr int MapSide = 1000;     // pixels, the square map area
constexpr int LegendWidth = 320;  // pixels, the panel at the right
constexpr double MinHalfExtent = 100;  // metres from the player to the map's edge, at least
constexpr double Pi = 3.14159265358979323846;

const Rgba Grid = Opaque({50, 60, 55});
const Rgba Panel = Opaque({22, 26, 24});
const Rgba Label = Opaque({225, 228, 226});
const Rgba VehicleColour = Opaque({150, 156, 170});
const Rgba PlayerColour = Opaque({255, 255, 255});
const Rgba Outline = {0, 0, 0, 0.85};

// Route colours by the game's colour number, in our approximation; others purple.
constexpr std::array<Rgb, 10> RouteColours = {{
    {255, 255, 255}, {224, 50, 50}, {114, 204, 114}, {93, 182, 229}, {240, 240, 240},
    {240, 200, 80}, {194, 80, 80}, {156, 110, 175}, {254, 122, 195}, {245, 157, 121},
}};
constexpr Rgb OtherRoute = {164, 76, 242};

Rgba RouteColour(int32_t number) {
  if (number >= 0 && static_cast<size_t>(number) < RouteColours.size())
    return Opaque(RouteColours[static_cast<size_t>(number)]);
  return Opaque(OtherRoute);
}

bool FinitePos(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void Text(cairo_t* cr, const std::string& text, double x, double top, double size, const Rgba& colour,
          bool bold = false) {
  const TextLayout layout = LayOut(cr, bold ? "~h~" + text : text, 0, size, colour);
  DrawLayout(cr, layout, x, top, false);
}

struct Point {
  double x, y;
};

// A closed outline given pointing up (north) in its own frame, turned to the heading
// (0 faces north, 90 west) and placed at (x, y).
void TurnedShape(cairo_t* cr, double x, double y, float heading, std::initializer_list<Point> outline,
                 const Rgba& fill) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -static_cast<double>(heading) * Pi / 180.0);
  for (const Point& p : outline) cairo_line_to(cr, p.x, p.y);
  cairo_close_path(cr);
  SetColour(cr, fill);
  cairo_fill_preserve(cr);
  SetColour(cr, Outline);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The player on foot: an arrow.
void Arrow(cairo_t* cr, double x, double y, float heading, const Rgba& fill) {
  TurnedShape(cr, x, y, heading, {{0, -12}, {9, 12}, {0, 8}, {-9, 12}}, fill);
}

// A car from above: a body with a pointed nose.
void Car(cairo_t* cr, double x, double y, float heading, const Rgba& fill) {
  TurnedShape(cr, x, y, heading, {{0, -16}, {8, -8}, {8, 13}, {-8, 13}, {-8, -8}}, fill);
}

// A fuel pump on a round badge; the pump's body covers the station's own pixel.
void PumpIcon(cairo_t* cr, double x, double y, bool flashes) {
  if (flashes) {
    cairo_arc(cr, x, y, MapFlashRingRadius, 0, 2 * Pi);
    SetColour(cr, Opaque(MapFlashRing));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
  }
  cairo_arc(cr, x, y, 13, 0, 2 * Pi);
  SetColour(cr, Opaque(MapStationBadge));
  cairo_fill_preserve(cr);
  SetColour(cr, Outline);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  SetColour(cr, Opaque(MapStationPump));
  cairo_rectangle(cr, x - 6, y - 7, 8, 15);  // body
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.8);  // hose and nozzle
  cairo_move_to(cr, x + 2, y - 4);
  cairo_line_to(cr, x + 6, y - 1);
  cairo_line_to(cr, x + 6, y + 6);
  cairo_stroke(cr);
  SetColour(cr, Opaque(MapStationBadge));  // the display window
  cairo_rectangle(cr, x - 4.5, y - 5.5, 5, 3.5);
  cairo_fill(cr);
}

void RouteLine(cairo_t* cr, double x0, double y0, double x1, double y1, const Rgba& colour) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  SetColour(cr, Outline);
  cairo_set_line_width(cr, 8);
  cairo_stroke_preserve(cr);
  SetColour(cr, colour);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Lines every step metres; counted, so that far-off coordinates whose steps are lost
// in rounding cannot loop for ever.
void DrawGrid(cairo_t* cr, const MapView& view, double step) {
  const double half = view.mapSize / 2.0 / view.pixelsPerMetre;
  const int lines = static_cast<int>(std::min(2 * half / step + 2, 200.0));
  const double firstX = std::floor((view.centreX - half) / step) * step;
  const double firstY = std::floor((view.centreY - half) / step) * step;
  SetColour(cr, Grid);
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < lines; ++i) {
    double x = 0, y = 0;
    MapPixel(view, {static_cast<float>(firstX + i * step), static_cast<float>(firstY + i * step), 0}, x, y);
    cairo_move_to(cr, std::round(x) + 0.5, 0);
    cairo_line_to(cr, std::round(x) + 0.5, view.mapSize);
    cairo_move_to(cr, 0, std::round(y) + 0.5);
    cairo_line_to(cr, view.mapSize, std::round(y) + 0.5);
  }
  cairo_stroke(cr);
}

void ScaleBar(cairo_t* cr, const MapView& view, double metres) {
  const double length = metres * view.pixelsPerMetre;
  const double x = 30, y = view.mapSize - 40;
  cairo_rectangle(cr, x - 10, y - 34, length + 20, 50);
  SetColour(cr, {0, 0, 0, 0.55});
  cairo_fill(cr);
  SetColour(cr, Label);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, x, y - 8);
  cairo_line_to(cr, x, y);
  cairo_line_to(cr, x + length, y);
  cairo_line_to(cr, x + length, y - 8);
  cairo_stroke(cr);
  char text[32];
  std::snprintf(text, sizeof text, "%g m", metres);
  Text(cr, text, x, y - 30, 17, Label);
}

void Legend(cairo_t* cr, const MapView& view, const World& w, const std::string& title) {
  const double left = view.mapSize;
  cairo_rectangle(cr, left, 0, LegendWidth, view.height);
  SetColour(cr, Panel);
  cairo_fill(cr);
  const double x = left + 24;
  Text(cr, title, x, 24, 20, Label, true);
  int flashing = 0, routes = 0, beyond = 0;
  for (const auto& [handle, b] : w.blips) {
    flashing += b.flashes ? 1 : 0;
    routes += b.route ? 1 : 0;
    double bx = 0, by = 0;
    MapPixel(view, b.pos, bx, by);
    beyond += FinitePos(b.pos) && bx >= 0 && by >= 0 && bx < view.mapSize && by < view.mapSize ? 0 : 1;
  }
  char counts[96];
  std::snprintf(counts, sizeof counts, "%zu station markers, %d flashing", w.blips.size(), flashing);
  Text(cr, counts, x, 64, 15, Label);
  if (beyond > 0) {
    std::snprintf(counts, sizeof counts, "%d beyond the map's edge", beyond);
    Text(cr, counts, x, 86, 15, Label);
  }

  double y = 136;
  const double iconX = x + 16;
  auto row = [&](const char* label) {
    Text(cr, label, x + 48, y - 10, 17, Label);
    y += 52;
  };
  Arrow(cr, iconX, y, 0, PlayerColour);
  row("the player, on foot");
  Car(cr, iconX, y, 0, PlayerColour);
  row("the player's vehicle");
  Car(cr, iconX, y, 0, VehicleColour);
  row("another vehicle");
  PumpIcon(cr, iconX, y, false);
  row("a gas station marker");
  PumpIcon(cr, iconX, y, true);
  row("a flashing marker");
  RouteLine(cr, iconX - 14, y, iconX + 14, y, RouteColour(4));
  row(routes ? "the GPS route" : "a GPS route (none now)");
  Text(cr, "North is up.", x, y, 15, Label);
  char scale[64];
  std::snprintf(scale, sizeof scale, "Map width: %.0f m", view.mapSize / view.pixelsPerMetre);
  Text(cr, scale, x, y + 26, 15, Label);
}

}  // namespace

MapView ChooseMapView(const World& w, double wanted) {
  MapView view;
  view.mapSize = MapSide;
  view.width = MapSide + LegendWidth;
  view.height = MapSide;
  const Vec3 centre = w.PlayerPosition();
  view.centreX = FinitePos(centre) ? centre.x : 0.0;
  view.centreY = FinitePos(centre) ? centre.y : 0.0;
  double reach = 0;
  auto include = [&](const Vec3& p) {
    if (!FinitePos(p)) return;
    reach = std::max({reach, std::abs(p.x - view.centreX), std::abs(p.y - view.centreY)});
  };
  for (const Vehicle& v : w.vehicles) include(v.pos);
  for (const auto& [handle, b] : w.blips) include(b.pos);
  // A margin so that icons at the edge are whole.
  const double half = wanted > 0 ? wanted : std::max(MinHalfExtent, reach * 1.12 + 20);
  view.pixelsPerMetre = view.mapSize / 2.0 / half;
  return view;
}

void MapPixel(const MapView& view, const Vec3& pos, double& x, double& y) {
  x = view.mapSize / 2.0 + (pos.x - view.centreX) * view.pixelsPerMetre;
  y = view.mapSize / 2.0 - (pos.y - view.centreY) * view.pixelsPerMetre;
}

void WriteMapPicture(const World& w, const std::string& title, const std::filesystem::path& file, double reach) {
  const MapView view = ChooseMapView(w, reach);
  Canvas canvas(view.width, view.height, MapGround);
  cairo_t* cr = canvas.cr();
  const double scale = NiceLength(view.mapSize / view.pixelsPerMetre / 5);

  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, view.mapSize, view.mapSize);
  cairo_clip(cr);
  DrawGrid(cr, view, scale);

  const Vec3 player = w.PlayerPosition();
  double px = 0, py = 0;
  MapPixel(view, player, px, py);
  for (const auto& [handle, b] : w.blips) {
    if (!b.route || !FinitePos(b.pos) || !FinitePos(player)) continue;
    double bx = 0, by = 0;
    MapPixel(view, b.pos, bx, by);
    RouteLine(cr, px, py, bx, by, RouteColour(b.routeColour));
  }
  const Vehicle* seat = w.PlayerVehicle();
  for (const Vehicle& v : w.vehicles) {
    if (!FinitePos(v.pos)) continue;
    double vx = 0, vy = 0;
    MapPixel(view, v.pos, vx, vy);
    Car(cr, vx, vy, v.heading, &v == seat ? PlayerColour : VehicleColour);
    Text(cr, v.name, vx + 18, vy - 22, 15, Label);
  }
  for (const auto& [handle, b] : w.blips) {
    if (!FinitePos(b.pos)) continue;
    double bx = 0, by = 0;
    MapPixel(view, b.pos, bx, by);
    PumpIcon(cr, bx, by, b.flashes);
  }
  if (!seat && FinitePos(player)) Arrow(cr, px, py, w.player.heading, PlayerColour);
  ScaleBar(cr, view, scale);
  cairo_restore(cr);

  Legend(cr, view, w, title);
  canvas.WritePng(file);
}

}  // namespace sim
