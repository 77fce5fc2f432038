// The fuel chart: above, each vehicle's litres over the run's seconds; below, the
// cash of the characters whose cash changed; behind the lines, bands where the tank
// was refuelled, a jerry can poured or the menu was open, and upright marks where the
// fuel ran low or a tank ran empty. A legend at the right names lines and marks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "pictures/picture_canvas.h"
#include "pictures/pictures.h"

namespace sim {

namespace {

using namespace picture;

// Both plots share PlotLeft and PlotRight, so a given second sits at the same x in each. The 70
// pixels between LitresBottom and CashTop hold the upper plot's row of seconds and the "cash"
// caption, so moving either edge needs room kept for both.
constexpr int Width = 1400;
constexpr int Height = 800;
constexpr double PlotLeft = 96;
constexpr double PlotRight = 1060;
constexpr double LitresTop = 70;
constexpr double LitresBottom = 520;
constexpr double CashTop = 590;
constexpr double CashBottom = 730;
constexpr double LegendLeft = 1100;

const Rgba Grid = Opaque({58, 64, 72});
const Rgba Label = Opaque({225, 228, 226});
const Rgba Faint = Opaque({150, 156, 164});

// Bold is asked for by putting the markup code "~h~" in front, so the string passes through
// LayOut's markup like any game text, and codes inside a vehicle's or character's name take effect
// too. With centred, x is the middle of the text instead of its left edge.
void Text(cairo_t* cr, const std::string& text, double x, double top, double size, const Rgba& colour,
          bool bold = false, bool centred = false) {
  const TextLayout layout = LayOut(cr, bold ? "~h~" + text : text, 0, size, colour);
  DrawLayout(cr, layout, x, top, centred);
}

// Right-aligned, for the axes' numbers.
void TextRight(cairo_t* cr, const std::string& text, double right, double top, double size, const Rgba& colour) {
  // The width is known only once the text is laid out, so the left edge is worked out from the
  // finished layout.
  const TextLayout layout = LayOut(cr, text, 0, size, colour);
  DrawLayout(cr, layout, right - layout.Width(), top, false);
}

// "%g" drops trailing zeros, so steps print as 20 or 0.5, but it keeps six significant digits:
// 1234567 comes out as 1.23457e+06.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Whether a cash series ever left its first value.
bool Changes(const ChartSeries& s) {
  // front() is read only inside the loop, so an empty series is simply unchanged.
  for (const ChartPoint& p : s.points)
    if (p.value != s.points.front().value) return true;
  return false;
}

// The scale, the lines and the legend all ask this function, which keeps them in agreement on
// which cash is shown. index must be the series' place in chart.Cash(). If only the second of
// three characters' cash changed, only index 1 passes; if none changed, only index 0 does,
// provided it has points.
bool Plotted(const ChartSeries& cash, size_t index, const FuelChart& chart) {
  if (cash.points.empty()) return false;
  bool anyChanges = false;
  for (const ChartSeries& s : chart.Cash()) anyChanges = anyChanges || (!s.points.empty() && Changes(s));
  // Unchanged cash is drawn for the first character alone.
  return anyChanges ? Changes(cash) : index == 0;
}

// The axis' top: the value rounded up to a step of about a quarter of it.
double AxisTop(double value, double& step) {
  // The floor of 1e-3 keeps the step above zero for a value of 0. For 65 the limit is 16.25, so
  // the step is 10 and the top 70.
  step = NiceLength(std::max(value, 1e-3) / 4);
  // Taking off 1e-9 keeps a value already on a step from being pushed a whole step higher by
  // rounding error: 60 with step 10 stays 60.
  return std::max(step, std::ceil(value / step - 1e-9) * step);
}

void Band(cairo_t* cr, const ChartView& view, const ChartMoment& m, const Rgb& colour) {
  const double x0 = ChartX(view, m.startMs / 1000.0);
  // A moment is at least 3 pixels wide. Over a 600 second run a second is about 1.6 pixels, so a
  // short pour would otherwise hardly show.
  const double x1 = std::max(ChartX(view, m.endMs / 1000.0), x0 + 3);
  SetColour(cr, Opaque(colour));
  cairo_rectangle(cr, x0, view.litresTop, x1 - x0, view.litresBottom - view.litresTop);
  cairo_rectangle(cr, x0, view.cashTop, x1 - x0, view.cashBottom - view.cashTop);
  cairo_fill(cr);
}

void Mark(cairo_t* cr, const ChartView& view, const ChartMoment& m, const Rgb& colour, const char* label, int row) {
  const double x = std::round(ChartX(view, m.startMs / 1000.0)) + 0.5;
  SetColour(cr, Opaque(colour));
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, x, view.litresTop);
  cairo_line_to(cr, x, view.litresBottom);
  cairo_stroke(cr);
  // Each row sets the label 18 pixels lower, so marks close together in time can keep their labels
  // apart.
  Text(cr, label, x + 4, view.litresTop + 4 + 18 * row, 13, Opaque(colour));
}

void SeriesLine(cairo_t* cr, const ChartView& view, const ChartSeries& s, const Rgb& colour, bool cash) {
  SetColour(cr, Opaque(colour));
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  bool drawing = false;
  for (const ChartPoint& p : s.points) {
    // The gap marker has to be caught before the conversion to pixels, which clamps into the plot
    // and would draw it like a real reading. The next real point then starts a new stretch of
    // line.
    if (p.value == ChartNoValue) {
      drawing = false;
      continue;
    }
    const double x = ChartX(view, p.ms / 1000.0);
    const double y = cash ? ChartCashY(view, p.value) : ChartLitresY(view, p.value);
    if (drawing) {
      cairo_line_to(cr, x, y);
    } else {
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x, y);  // a single point still shows as a dot
    }
    drawing = true;
  }
  // Cairo reads the cap when it strokes, so setting it after the path is built is enough. The
  // round cap is what makes the zero-length segment of a lone point visible; a butt cap would draw
  // nothing there.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Must run before anything else is drawn in the plots, because it fills both areas with an opaque
// colour.
void Axes(cairo_t* cr, const ChartView& view) {
  cairo_set_line_width(cr, 1);
  SetColour(cr, Opaque(ChartPlotArea));
  cairo_rectangle(cr, view.left, view.litresTop, view.right - view.left, view.litresBottom - view.litresTop);
  cairo_rectangle(cr, view.left, view.cashTop, view.right - view.left, view.cashBottom - view.cashTop);
  cairo_fill(cr);
  // Seconds, under both plots.
  const double secondsStep = view.secondsStep, litresStep = view.litresStep, cashStep = view.cashStep;
  // The cast drops the fraction, so the last number may fall short of the axis' end: 65 seconds
  // give a step of 10 and numbers from 0 to 60. The cap of 100 bounds the loop.
  const int ticks = static_cast<int>(std::min(view.seconds / secondsStep, 100.0));
  for (int i = 0; i <= ticks; ++i) {
    // A line one pixel wide is centred on a half coordinate so that it fills one column of pixels
    // instead of blurring over two.
    const double x = std::round(ChartX(view, i * secondsStep)) + 0.5;
    SetColour(cr, Grid);
    cairo_move_to(cr, x, view.litresTop);
    cairo_line_to(cr, x, view.litresBottom);
    cairo_move_to(cr, x, view.cashTop);
    cairo_line_to(cr, x, view.cashBottom);
    cairo_stroke(cr);
    Text(cr, Number(i * secondsStep), x, view.litresBottom + 6, 13, Faint, false, true);
    Text(cr, Number(i * secondsStep), x, view.cashBottom + 6, 13, Faint, false, true);
  }
  Text(cr, "seconds", (view.left + view.right) / 2, view.cashBottom + 26, 14, Label, false, true);
  // Litres and cash, at the left.
  const int litresTicks = static_cast<int>(std::min(view.litresMax / litresStep, 100.0));
  for (int i = 0; i <= litresTicks; ++i) {
    const double y = std::round(ChartLitresY(view, i * litresStep)) + 0.5;
    SetColour(cr, Grid);
    cairo_move_to(cr, view.left, y);
    cairo_line_to(cr, view.right, y);
    cairo_stroke(cr);
    TextRight(cr, Number(i * litresStep), view.left - 8, y - 9, 13, Faint);
  }
  Text(cr, "litres", view.left - 60, view.litresTop - 30, 14, Label);
  const int cashTicks = static_cast<int>(std::min((view.cashMax - view.cashMin) / cashStep, 100.0));
  for (int i = 0; i <= cashTicks; ++i) {
    // Counting starts at cashMin, not 0. ChooseChartView puts cashMin on a multiple of the step,
    // so the printed amounts are round.
    const double y = std::round(ChartCashY(view, view.cashMin + i * cashStep)) + 0.5;
    SetColour(cr, Grid);
    cairo_move_to(cr, view.left, y);
    cairo_line_to(cr, view.right, y);
    cairo_stroke(cr);
    TextRight(cr, "$" + Number(view.cashMin + i * cashStep), view.left - 8, y - 9, 13, Faint);
  }
  Text(cr, "cash", view.left - 60, view.cashTop - 26, 14, Label);
}

// Both shapes are centred on the same point, 13 pixels right and 9 down from (x, y), so bars and
// blocks line up in one column.
void Swatch(cairo_t* cr, double x, double y, const Rgb& colour, bool line) {
  SetColour(cr, Opaque(colour));
  if (line) {
    cairo_rectangle(cr, x, y + 7, 26, 4);
  } else {
    cairo_rectangle(cr, x + 6, y, 14, 18);
  }
  cairo_fill(cr);
}

// y is a cursor moving down the column, 26 pixels an entry. The title alone stands elsewhere,
// above the plots.
void Legend(cairo_t* cr, const FuelChart& chart, const std::string& title) {
  const double x = LegendLeft;
  Text(cr, title, PlotLeft, 22, 20, Label, true);
  double y = LitresTop;
  for (size_t i = 0; i < chart.Tanks().size(); ++i) {
    // The colour is picked by the same index and remainder as in WriteChartPicture; change both
    // together. With four colours the fifth vehicle gets the first one again.
    Swatch(cr, x, y, ChartVehicleColours[i % std::size(ChartVehicleColours)], true);
    Text(cr, chart.Tanks()[i].name, x + 36, y, 15, Label);
    y += 26;
  }
  if (chart.Tanks().empty()) {
    Text(cr, "no vehicle had a tank", x, y, 15, Faint);
    y += 26;
  }
  y += 14;
  for (size_t c = 0; c < chart.Cash().size(); ++c) {
    // Skipped characters still use up their index, so the colours here match those of the drawn
    // lines.
    if (!Plotted(chart.Cash()[c], c, chart)) continue;
    Swatch(cr, x, y, ChartCashColours[c % std::size(ChartCashColours)], true);
    Text(cr, "cash of " + chart.Cash()[c].name, x + 36, y, 15, Label);
    y += 26;
  }
  y += 14;
  // The kinds of moment are listed whether or not they occurred in this run.
  const struct {
    Rgb colour;
    bool line;
    const char* label;
  } moments[] = {{ChartLowFuelMark, true, "low fuel"},        {ChartRefuellingBand, false, "refuelling"},
                 {ChartEmptyMark, true, "tank empty"},       {ChartPourBand, false, "jerry-can pour"},
                 {ChartMenuBand, false, "menu open"}};
  for (const auto& m : moments) {
    Swatch(cr, x, y, m.colour, m.line);
    Text(cr, m.label, x + 36, y, 15, Label);
    y += 26;
  }
  if (chart.MomentsLeftOut() > 0) {
    Text(cr, std::to_string(chart.MomentsLeftOut()) + " later moments not marked", x, y + 8, 13, Faint);
  }
}

}  // namespace

// The ranges set here are divisors in ChartX, ChartLitresY and ChartCashY, so none may come out as
// zero.
ChartView ChooseChartView(const FuelChart& chart) {
  ChartView view;
  view.width = Width;
  view.height = Height;
  view.left = PlotLeft;
  view.right = PlotRight;
  view.litresTop = LitresTop;
  view.litresBottom = LitresBottom;
  view.cashTop = CashTop;
  view.cashBottom = CashBottom;
  // At least one second, so a chart with no time on it still has an axis to divide by.
  view.seconds = std::max(1.0, chart.LastMs() / 1000.0);
  double litres = chart.LargestTank();
  for (const ChartSeries& s : chart.Tanks())
    for (const ChartPoint& p : s.points) litres = std::max(litres, p.value);
  view.secondsStep = NiceLength(view.seconds / 6);
  view.litresMax = AxisTop(std::max(litres, 1.0), view.litresStep);
  bool any = false;
  double low = 0, high = 0;
  for (size_t c = 0; c < chart.Cash().size(); ++c) {
    const ChartSeries& s = chart.Cash()[c];
    if (!Plotted(s, c, chart)) continue;
    for (const ChartPoint& p : s.points) {
      // The first point sets both ends, so 0 is not drawn into the range: cash between 5000 and
      // 5200 gets an axis over just that span, in steps of 50.
      low = any ? std::min(low, p.value) : p.value;
      high = any ? std::max(high, p.value) : p.value;
      any = true;
    }
  }
  // Flat cash would leave no height to scale by. A steady 300 becomes 250 to 350, then with step
  // 20 an axis from 240 to 360. With no cash plotted the axis runs from -60 to 60.
  if (high - low < 10) {
    low -= 50;
    high += 50;
  }
  view.cashStep = NiceLength((high - low) / 3);
  view.cashMin = std::floor(low / view.cashStep) * view.cashStep;
  view.cashMax = std::ceil(high / view.cashStep) * view.cashStep;
  return view;
}

double ChartX(const ChartView& view, double seconds) {
  // Times outside the run land on the plot's edge. Second 30 of 60 gives 96 + 0.5 * 964 = 578.
  return view.left + std::clamp(seconds / view.seconds, 0.0, 1.0) * (view.right - view.left);
}

double ChartLitresY(const ChartView& view, double litres) {
  // Subtracted from the bottom because pixel y grows downwards: 35 litres of 70 give 520 - 0.5 *
  // 450 = 295.
  return view.litresBottom - std::clamp(litres / view.litresMax, 0.0, 1.0) * (view.litresBottom - view.litresTop);
}

double ChartCashY(const ChartView& view, double cash) {
  const double share = (cash - view.cashMin) / (view.cashMax - view.cashMin);
  return view.cashBottom - std::clamp(share, 0.0, 1.0) * (view.cashBottom - view.cashTop);
}

void WriteChartPicture(const FuelChart& chart, const std::string& title, const std::filesystem::path& file) {
  const ChartView view = ChooseChartView(chart);
  Canvas canvas(view.width, view.height, ChartBackdrop);
  cairo_t* cr = canvas.cr();
  Axes(cr, view);

  // Bands are opaque and hide the grid beneath them, and where two overlap the later moment covers
  // the earlier. They come before the marks and series so that those stay visible.
  for (const ChartMoment& m : chart.Moments()) {
    if (m.kind == ChartMomentKind::Menu) Band(cr, view, m, ChartMenuBand);
    if (m.kind == ChartMomentKind::Refuelling) Band(cr, view, m, ChartRefuellingBand);
    if (m.kind == ChartMomentKind::Pour) Band(cr, view, m, ChartPourBand);
  }
  // One counter serves both kinds of mark, so successive marks alternate between two label heights
  // whatever their kind.
  int row = 0;
  for (const ChartMoment& m : chart.Moments()) {
    if (m.kind == ChartMomentKind::LowFuel) Mark(cr, view, m, ChartLowFuelMark, "low fuel", row++ % 2);
    if (m.kind == ChartMomentKind::Empty) Mark(cr, view, m, ChartEmptyMark, ("empty: " + m.vehicle).c_str(), row++ % 2);
  }
  for (size_t i = 0; i < chart.Tanks().size(); ++i)
    SeriesLine(cr, view, chart.Tanks()[i], ChartVehicleColours[i % std::size(ChartVehicleColours)], false);
  for (size_t c = 0; c < chart.Cash().size(); ++c)
    if (Plotted(chart.Cash()[c], c, chart))
      SeriesLine(cr, view, chart.Cash()[c], ChartCashColours[c % std::size(ChartCashColours)], true);

  Legend(cr, chart, title);
  // Comes last, since only what is on the canvas by now reaches the file.
  canvas.WritePng(file);
}

}  // namespace sim
