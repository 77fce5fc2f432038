// The pictures' canvas, colours, fonts and the game's text markup.
#include "pictures/picture_canvas.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <system_error>

namespace sim::picture {

namespace {

// At 4 bytes a pixel, a square of this side already takes 1 GiB.
constexpr int MaxSide = 16384;  // pixels; larger images are refused rather than allocated

// Clamping comes before the division, so 300 gives 1.0 and -5 gives 0.0, within the range cairo's
// colours use.
double Channel(int32_t v) { return static_cast<double>(std::clamp(v, 0, 255)) / 255.0; }

struct ColourCode {
  char code;
  Rgb colour;
};
// The game's colour codes, in our approximation of its palette.
constexpr std::array<ColourCode, 10> ColourCodes = {{
    {'r', {224, 50, 50}},
    {'g', {114, 204, 114}},
    {'b', {93, 182, 229}},
    {'y', {240, 200, 80}},
    {'o', {234, 142, 80}},
    {'p', {132, 102, 226}},
    {'c', {139, 139, 139}},
    {'m', {80, 80, 80}},
    {'u', {0, 0, 0}},
    {'w', {255, 255, 255}},
}};

struct KeyLabel {
  const char* input;
  const char* label;
};
// Inputs as the game shows them with its default keyboard bindings.
constexpr std::array<KeyLabel, 6> KeyLabels = {{
    {"INPUT_CONTEXT", "E"},
    {"INPUT_VEH_HANDBRAKE", "Space"},
    {"INPUT_FRONTEND_ACCEPT", "Enter"},
    {"INPUT_FRONTEND_CANCEL", "Backspace"},
    {"INPUT_ENTER", "F"},
    {"INPUT_JUMP", "Space"},
}};

// An input without a label shows the rest of its name: INPUT_DUCK gives "DUCK". ParseMarkup has
// checked the prefix and that something follows it, so substr(6) stays in range.
std::string KeyText(const std::string& input) {
  for (const KeyLabel& k : KeyLabels)
    if (input == k.input) return k.label;
  return input.substr(6);  // after "INPUT_"
}

// A key cap is drawn at 80 % of the text size with padding either side.
constexpr double KeyScale = 0.8;
// Taken from the full text size, not the scaled one: at size 20 the letters are 16 high with 6
// pixels either side. Advance and DrawLayout must both use it, or caps and the text after them
// drift apart.
double KeyPadding(double size) { return 0.3 * size; }

// The cast matters: isalnum is undefined for a negative char, which bytes above 0x7F can be.
bool IsCodeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with every byte that is not part of a valid UTF-8 sequence replaced by
// "?", since cairo draws nothing more once given an invalid string.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    // The shift keeps just the lead byte's payload: for two bytes 0x7F >> 2 is 0x1F, the low five
    // bits.
    uint32_t code = length == 1 ? c : c & (0x7Fu >> length);
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3Fu);
    }
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    static constexpr uint32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // For example C0 AF decodes to 0x2F, which is below the 0x80 that two bytes must reach, so it
    // is refused.
    valid = valid && code >= Least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      out.append(text, i, length);
      i += length;
    } else {
      out += '?';
      // Skips one byte, not the length the lead byte claimed, so good text after a broken sequence
      // survives: E2 41 becomes "?A".
      ++i;
    }
  }
  return out;
}

// The text as runs of one style each, with line breaks as runs of "\n".
std::vector<Piece> ParseMarkup(const std::string& rawText, const Rgba& plain) {
  const std::string text = ValidUtf8(rawText);
  std::vector<Piece> runs;
  Piece current{{}, plain, false, false, 0, 0};
  // Closes the run gathered so far but keeps its style for the next one. It has to run before a
  // code changes the colour or weight, or the change would reach back over text already read.
  auto flush = [&] {
    if (!current.text.empty()) runs.push_back(current);
    current.text.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const size_t close = text[i] == '~' ? text.find('~', i + 1) : std::string::npos;
    const std::string code = close == std::string::npos ? std::string() : text.substr(i + 1, close - i - 1);
    // A tilde that opens no code is ordinary text, and the scan goes on at the very next
    // character. In "5 ~ 6 ~r~x" the first tilde pairs with " 6 ", which has blanks, so it is
    // kept, and "~r~" is still found.
    if (code.empty() || !std::all_of(code.begin(), code.end(), IsCodeChar)) {
      current.text += text[i++];
      continue;
    }
    i = close + 1;
    flush();
    if (code.rfind("INPUT_", 0) == 0 && code.size() > 6) {
      runs.push_back({KeyText(code), current.colour, false, true, 0, 0});
    } else if (code == "n") {
      runs.push_back({"\n", current.colour, false, false, 0, 0});
    } else if (code == "s") {
      current.colour = plain;
      current.bold = false;
    } else if (code == "h") {
      current.bold = true;
    } else if (code.size() == 1) {
      // A letter missing from the table leaves the colour as it was, and the code itself is not
      // shown; longer unknown codes vanish likewise.
      for (const ColourCode& c : ColourCodes)
        if (c.code == code[0]) current.colour = Opaque(c.colour);
    }
  }
  flush();
  return runs;
}

// Uses the advance rather than the inked width, so the blanks that end a word count. The fonts
// chosen here must match those in DrawLayout, since the positions rest on these widths.
double Advance(cairo_t* cr, const Piece& p, int32_t font, double size) {
  if (p.key) {
    SelectFont(cr, 0, true, size * KeyScale);
  } else {
    SelectFont(cr, font, p.bold, size);
  }
  cairo_text_extents_t e;
  cairo_text_extents(cr, p.text.c_str(), &e);
  return p.key ? e.x_advance + 2 * KeyPadding(size) : e.x_advance;
}

// Splits runs into words (each with its following blanks) so lines can wrap between them.
std::vector<Piece> Words(const std::vector<Piece>& runs) {
  std::vector<Piece> words;
  for (const Piece& run : runs) {
    if (run.key || run.text == "\n") {
      words.push_back(run);
      continue;
    }
    size_t start = 0;
    while (start < run.text.size()) {
      // The word runs to the first character after its blanks: "go  to it" splits into "go  ", "to
      // " and "it". Blanks that open a run form a piece of their own.
      size_t end = run.text.find(' ', start);
      end = end == std::string::npos ? run.text.size() : run.text.find_first_not_of(' ', end);
      if (end == std::string::npos) end = run.text.size();
      Piece w = run;
      w.text = run.text.substr(start, end - start);
      words.push_back(w);
      start = end;
    }
  }
  return words;
}

}  // namespace

Canvas::Canvas(int width, int height, Rgb clear) : width_(width), height_(height) {
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
    throw std::runtime_error("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels cannot be made (1 to " + std::to_string(MaxSide) + " a side)");
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cr_ = cairo_create(surface_);
  // cairo reports a failed surface or context through the status, not a null pointer. The
  // destructor does not run when a constructor throws, so both objects are released here.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_status(cr_));
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    throw std::runtime_error("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels cannot be made: " + why);
  }
  SetColour(cr_, Opaque(clear));
  cairo_paint(cr_);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Writes to a temporary name beside the target and renames it at the end, so a failed write does
// not leave a half-written picture under the final name. A cairo context keeps its first error, so
// one check up front covers the drawing calls made before it.
void Canvas::WritePng(const std::filesystem::path& file) const {
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("could not draw " + file.string() + ": " + cairo_status_to_string(cairo_status(cr_)));
  cairo_surface_flush(surface_);
  // A name of its own, so two runs writing the same picture never share one.
  std::filesystem::path part = file;
  part += "." + std::to_string(std::random_device{}()) + ".part";
  const cairo_status_t status = cairo_surface_write_to_png(surface_, part.string().c_str());
  std::error_code error;
  if (status != CAIRO_STATUS_SUCCESS) {
    std::filesystem::remove(part, error);
    throw std::runtime_error("could not write " + file.string() + ": " + cairo_status_to_string(status));
  }
  std::filesystem::rename(part, file, error);
  if (error) {
    std::filesystem::remove(part, error);
    throw std::runtime_error("could not write " + file.string() + ": " + error.message());
  }
}

Rgba GameColour(int32_t r, int32_t g, int32_t b, int32_t a) { return {Channel(r), Channel(g), Channel(b), Channel(a)}; }
Rgba Opaque(Rgb c) { return GameColour(c.r, c.g, c.b, 255); }
void SetColour(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

bool Finite(double v) { return std::isfinite(v); }
// The limit must not be negative. A NaN compares false with both ends and comes back unchanged, so
// Finite is the test for that.
double Bounded(double v, double limit) { return std::clamp(v, -limit, limit); }

// Font 1 gets the serif face and is bold whatever the flag says; other numbers share the sans
// face.
void SelectFont(cairo_t* cr, int32_t font, bool bold, double pixelSize) {
  const bool script = font == 1;
  cairo_select_font_face(cr, script ? "DejaVu Serif" : "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold || script ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, pixelSize);
}

// The game's text of scale 1.0 stands about 1/27 of the screen height tall.
double TextPixelSize(double scale, int screenHeight) { return scale * screenHeight / 27.0; }

double TextLayout::Width() const {
  double w = 0;
  for (const Line& l : lines) w = std::max(w, l.width);
  return w;
}

// The last line counts 1.2 times the text size instead of a full line step: three lines of step 24
// at size 20 make 48 + 24 = 72.
double TextLayout::Height() const {
  if (lines.empty()) return 0;
  return lineHeight * static_cast<double>(lines.size() - 1) + size * 1.2;
}

// Places the pieces relative to their line's start, without drawing. A maxWidth of 0 or less turns
// wrapping off. Ascent and line step come from the regular weight, so bold words do not shift the
// lines.
TextLayout LayOut(cairo_t* cr, const std::string& text, int32_t font, double size, const Rgba& colour,
                  double maxWidth) {
  TextLayout layout;
  layout.font = font;
  layout.size = size;
  SelectFont(cr, font, false, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  layout.ascent = fe.ascent;
  layout.lineHeight = fe.height;
  layout.lines.emplace_back();
  for (Piece w : Words(ParseMarkup(text, colour))) {
    if (w.text == "\n" && !w.key) {
      layout.lines.emplace_back();
      continue;
    }
    w.width = Advance(cr, w, font, size);
    Line* line = &layout.lines.back();
    // With a limit of 100, a word 30 wide after 80 starts a new line. A word wider than the limit
    // is not split: on an empty line it stays and runs over.
    if (maxWidth > 0 && !line->pieces.empty() && line->width + w.width > maxWidth) {
      layout.lines.emplace_back();
      // Adding a line may move the vector's storage, so the pointer has to be taken again.
      line = &layout.lines.back();
    }
    w.x = line->width;
    line->width += w.width;
    line->pieces.push_back(std::move(w));
  }
  return layout;
}

// When centred, left is the middle of each line instead of its start. The layout should have been
// measured for this same context's font settings.
void DrawLayout(cairo_t* cr, const TextLayout& layout, double left, double top, bool centred,
                const TextEffects& effects) {
  double baseline = top + layout.ascent;
  for (const Line& line : layout.lines) {
    const double start = centred ? left - line.width / 2 : left;
    for (const Piece& p : line.pieces) {
      const double x = start + p.x;
      if (p.key) {
        const double pad = KeyPadding(layout.size);
        const double capTop = baseline - layout.ascent * 0.85;
        // Slightly narrower than the piece's advance, so caps side by side keep a gap: with a
        // padding of 6 the cap starts 1.5 in and is 3 narrower.
        RoundedRect(cr, x + pad * 0.25, capTop, p.width - pad * 0.5, layout.size * 1.05, layout.size * 0.15);
        SetColour(cr, {0.92, 0.92, 0.92, p.colour.a});
        cairo_fill(cr);
        SelectFont(cr, 0, true, layout.size * KeyScale);
        SetColour(cr, {0.05, 0.05, 0.05, p.colour.a});
        cairo_move_to(cr, x + pad, baseline - layout.size * 0.06);
        cairo_show_text(cr, p.text.c_str());
        continue;
      }
      SelectFont(cr, layout.font, p.bold, layout.size);
      if (effects.shadowDistance > 0) {
        SetColour(cr, effects.shadow);
        cairo_move_to(cr, x + effects.shadowDistance, baseline + effects.shadowDistance);
        cairo_show_text(cr, p.text.c_str());
      }
      cairo_move_to(cr, x, baseline);
      cairo_text_path(cr, p.text.c_str());
      if (effects.edgeWidth > 0) {
        SetColour(cr, effects.edge);
        // The stroke straddles the outline and the fill then covers its inner half, so double the
        // width leaves edgeWidth showing outside. The stroke must keep the path for that fill.
        cairo_set_line_width(cr, effects.edgeWidth * 2);
        cairo_stroke_preserve(cr);
      }
      SetColour(cr, p.colour);
      cairo_fill(cr);
    }
    baseline += layout.lineHeight;
  }
}

// Only adds the path; the caller fills or strokes it. The radius is held to half the shorter side
// so that the corners cannot overlap.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
  const double r = std::min({radius, w / 2, h / 2});
  const double pi = 3.14159265358979323846;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
  cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// The longest 1, 2 or 5 times a power of ten within the limit: for 37 the power is 10, 50 is too
// long, and 20 is returned.
double NiceLength(double limit) {
  double power = 1;
  while (power * 10 <= limit) power *= 10;
  while (power > limit && power > 1e-3) power /= 10;
  for (double f : {5.0, 2.0, 1.0})
    if (f * power <= limit) return f * power;
  // Reached when the limit is too small for the search, zero for instance; the result is then a
  // tiny positive length above the limit.
  return power;
}

}  // namespace sim::picture
