// What the screen and map pictures share: a cairo image that is written as a PNG,
// colours from the game's 0..255 integers, and texts in the game's markup laid out in
// our two fonts.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/pictures.h"

namespace sim::picture {

// An ARGB image of the given size, cleared to a colour.
class Canvas {
 public:
  Canvas(int width, int height, Rgb clear);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Writes the PNG beside the file and renames it into place, so a failed write
  // leaves no broken picture behind.
  void WritePng(const std::filesystem::path& file) const;

 private:
  int width_ = 0, height_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// A colour as the game takes it: red, green, blue, alpha, each cut to 0..255.
struct Rgba {
  double r = 1, g = 1, b = 1, a = 1;  // 0..1
};
Rgba GameColour(int32_t r, int32_t g, int32_t b, int32_t a);
Rgba Opaque(Rgb c);
void SetColour(cairo_t* cr, const Rgba& c);

// A value from the game as a drawing coordinate: non-finite values are refused (the
// caller skips the item) and the rest kept within a range cairo draws safely.
bool Finite(double v);
double Bounded(double v, double limit);

// The game's font numbers in our fonts: font 1 (the script font of menu titles) is
// DejaVu Serif Bold, every other font DejaVu Sans.
void SelectFont(cairo_t* cr, int32_t font, bool bold, double pixelSize);
// The pixel size (em) of a text of the game's scale on a screen of that height.
double TextPixelSize(double scale, int screenHeight);

// One piece of a laid-out line: a run of text in one colour, or an input shown as a
// key cap (the game's "~INPUT_CONTEXT~").
struct Piece {
  std::string text;
  Rgba colour;
  bool bold = false;
  bool key = false;
  double x = 0;      // from the line's start, pixels
  double width = 0;  // advance, pixels
};
struct Line {
  std::vector<Piece> pieces;
  double width = 0;
};

struct TextLayout {
  std::vector<Line> lines;
  int32_t font = 0;
  double size = 0;        // em, pixels
  double ascent = 0;      // pixels above the baseline of the first line
  double lineHeight = 0;  // pixels from one baseline to the next
  double Width() const;
  double Height() const;
};

// Lays text out in the game's markup: "~n~" breaks the line, colour codes ("~r~",
// "~g~", "~b~", "~y~", "~o~", "~p~", "~c~", "~m~", "~u~", "~w~") change the colour,
// "~h~" makes it bold, "~s~" goes back to the plain colour, "~INPUT_NAME~" becomes a
// key cap; other codes are dropped. maxWidth > 0 wraps at blanks.
TextLayout LayOut(cairo_t* cr, const std::string& text, int32_t font, double size, const Rgba& colour,
                  double maxWidth = 0);

// Draws a layout with its first line's top at top; left is the lines' left edge, or
// with centred each line's centre.
struct TextEffects {
  double shadowDistance = 0;  // pixels down and right
  Rgba shadow;
  double edgeWidth = 0;  // outline, pixels
  Rgba edge;
};
void DrawLayout(cairo_t* cr, const TextLayout& layout, double left, double top, bool centred,
                const TextEffects& effects = {});

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);

// 1, 2 or 5 times a power of ten, the largest not above limit (a scale bar's length,
// an axis' step).
double NiceLength(double limit);

}  // namespace sim::picture
