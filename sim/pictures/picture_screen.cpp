// The screen picture: what the player sees of the frame just drawn. The frame's
// rectangles and texts as the plug-in gave them, then the game's own text boxes: the
// notification feed at the bottom left (newest lowest), the help text at the top left
// and the subtitle at the bottom centre.
#include <algorithm>

#include "pictures/picture_canvas.h"
#include "pictures/pictures.h"

namespace sim {

namespace {

using namespace picture;

// Where the game puts its text boxes, as fractions of the screen height (so they keep
// their shape on any aspect ratio) except the left margin, a fraction of the width.
constexpr double BoxLeft = 0.015;           // of the width
constexpr double FeedBottom = 0.80;         // above the radar's place
constexpr double FeedWidth = 0.25;          // box width
constexpr double FeedGap = 0.005;
constexpr double FeedTextScale = 0.36;
constexpr double HelpTop = 0.015;
constexpr double HelpTextWidth = 0.30;      // wraps beyond this
constexpr double HelpTextScale = 0.40;
constexpr double SubtitleBottom = 0.93;
constexpr double SubtitleWidth = 0.60;      // of the width
constexpr double SubtitleTextScale = 0.50;
constexpr double BoxPadding = 0.008;
constexpr double CoordinateLimit = 1e5;     // pixels; beyond is off screen anyway

const Rgba BoxColour = {0, 0, 0, 0.75};
const Rgba White = {1, 1, 1, 1};

void DrawRects(cairo_t* cr, const std::vector<DrawnRect>& rects, int width, int height) {
  for (const DrawnRect& r : rects) {
    if (!Finite(r.x) || !Finite(r.y) || !Finite(r.width) || !Finite(r.height)) continue;
    const double w = Bounded(std::abs(static_cast<double>(r.width)) * width, CoordinateLimit);
    const double h = Bounded(std::abs(static_cast<double>(r.height)) * height, CoordinateLimit);
    const double cx = Bounded(r.x * static_cast<double>(width), CoordinateLimit);
    const double cy = Bounded(r.y * static_cast<double>(height), CoordinateLimit);
    cairo_rectangle(cr, cx - w / 2, cy - h / 2, w, h);
    SetColour(cr, GameColour(r.colour[0], r.colour[1], r.colour[2], r.colour[3]));
    cairo_fill(cr);
  }
}

void DrawTexts(cairo_t* cr, const std::vector<DrawnText>& texts, int width, int height) {
  for (const DrawnText& t : texts) {
    const TextState& s = t.state;
    if (!Finite(t.x) || !Finite(t.y) || !Finite(s.scale) || !(s.scale > 0)) continue;
    const double size = std::min(TextPixelSize(s.scale, height), static_cast<double>(height));
    const Rgba colour = GameColour(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
    TextEffects effects;
    effects.shadowDistance = std::clamp(s.dropShadow[0], 0, 20);
    effects.shadow = GameColour(s.dropShadow[1], s.dropShadow[2], s.dropShadow[3], s.dropShadow[4]);
    effects.edgeWidth = std::clamp(s.edge[0], 0, 10);
    effects.edge = GameColour(s.edge[1], s.edge[2], s.edge[3], s.edge[4]);
    const TextLayout layout = LayOut(cr, t.text, s.font, size, colour);
    DrawLayout(cr, layout, Bounded(t.x * static_cast<double>(width), CoordinateLimit),
               Bounded(t.y * static_cast<double>(height), CoordinateLimit), s.centre, effects);
  }
}

// A text in a dark box, the box's top-left corner given.
double TextBox(cairo_t* cr, const TextLayout& layout, double left, double top, double boxWidth, double pad) {
  const double boxHeight = layout.Height() + 2 * pad;
  RoundedRect(cr, left, top, boxWidth, boxHeight, pad * 0.6);
  SetColour(cr, BoxColour);
  cairo_fill(cr);
  DrawLayout(cr, layout, left + pad, top + pad, false);
  return boxHeight;
}

void DrawFeed(cairo_t* cr, const std::vector<Notification>& notes, int width, int height) {
  const double h = height;
  const double pad = BoxPadding * h;
  const double boxWidth = FeedWidth * h;
  double bottom = FeedBottom * h;
  for (auto it = notes.rbegin(); it != notes.rend() && bottom > 0; ++it) {
    const TextLayout layout =
        LayOut(cr, it->text, 0, TextPixelSize(FeedTextScale, height), White, boxWidth - 2 * pad);
    const double boxHeight = layout.Height() + 2 * pad;
    TextBox(cr, layout, BoxLeft * width, bottom - boxHeight, boxWidth, pad);
    bottom -= boxHeight + FeedGap * h;
  }
}

void DrawHelp(cairo_t* cr, const std::string& text, int width, int height) {
  const double h = height;
  const double pad = BoxPadding * h;
  const TextLayout layout = LayOut(cr, text, 0, TextPixelSize(HelpTextScale, height), White, HelpTextWidth * h);
  TextBox(cr, layout, BoxLeft * width, HelpTop * h, layout.Width() + 2 * pad, pad);
}

void DrawSubtitle(cairo_t* cr, const std::string& text, int width, int height) {
  const TextLayout layout =
      LayOut(cr, text, 0, TextPixelSize(SubtitleTextScale, height), White, SubtitleWidth * width);
  TextEffects outline;
  outline.edgeWidth = std::max(1.0, layout.size * 0.08);
  outline.edge = {0, 0, 0, 1};
  DrawLayout(cr, layout, width / 2.0, SubtitleBottom * height - layout.Height(), true, outline);
}

}  // namespace

bool PicturesAvailable() { return true; }

void WriteScreenPicture(const World& world, const std::filesystem::path& file) {
  Canvas canvas(world.screenWidth, world.screenHeight, ScreenBackdrop);
  cairo_t* cr = canvas.cr();
  const FrameDraw& frame = world.lastFrame;
  DrawRects(cr, frame.rects, canvas.width(), canvas.height());
  DrawTexts(cr, frame.texts, canvas.width(), canvas.height());
  DrawFeed(cr, world.notifications, canvas.width(), canvas.height());
  if (frame.helpText) DrawHelp(cr, *frame.helpText, canvas.width(), canvas.height());
  if (world.subtitle) DrawSubtitle(cr, *world.subtitle, canvas.width(), canvas.height());
  canvas.WritePng(file);
}

}  // namespace sim
