// The settings record's defaults and derived fields.
#include "config/settings.h"

// Fills the settings record from the row tables, then derives the help texts and bar fractions
// from it; these go stale if their source fields change without a recompute.
Settings Config = {};

namespace {
constexpr std::array<float, 12> E12Series = {1.0f, 1.2f, 1.5f, 1.8f, 2.2f, 2.7f, 3.3f, 3.9f, 4.7f, 5.6f, 6.8f, 8.2f};
static_assert(E12Series.size() == 12);
}  // namespace

void ResetSettings() {
  Config = {};
  for (const IntSettingRow& row : IntSettingRows) Config.*row.field = row.defaultValue;
  for (const TextSettingRow& row : TextSettingRows) Config.*row.field = row.defaultValue;
  ComposeHelpTexts();
  UpdateBarGeometry();
}

void UpdateBarGeometry() {
  Config.barLeft = static_cast<float>(Config.barX) * 0.001f;
  Config.barCentreY = static_cast<float>(Config.barY) * 0.001f;
  Config.barWidth = static_cast<float>(Config.barW) * 0.001f;
  // Half the scale of the other three: the default 28 gives 0.014 of the screen height.
  Config.barHeight = static_cast<float>(Config.barH) * 0.0005f;
}

void ComposeHelpTexts() {
  Config.refuelHelpText = Config.noteRefuelInput1 + " ~INPUT_VEH_HANDBRAKE~ " + Config.noteRefuelInput2;
  Config.jerryCanHelpText = Config.noteJerryCan1 + " ~INPUT_CONTEXT~ " + Config.noteJerryCan2;
}

float E12Scale(int32_t n) {
  int32_t q = n / 12;
  int32_t r = n % 12;
  // Integer division truncates toward zero, so a negative remainder is shifted up to a valid table
  // index: n = -3 becomes q = -1, r = 9, giving 0.1 x 5.6 = 0.56.
  if (r < 0) {
    r += 12;
    q -= 1;
  }
  float power = 1.0f;
  const float step = q < 0 ? 0.1f : 10.0f;
  for (int32_t i = 0; i < (q < 0 ? -q : q); ++i) power *= step;
  return power * E12Series[static_cast<size_t>(r)];
}
