// The menu in the timeline: the texts the plug-in drew this frame, read back as
// title, rows and selection, and compared with the frame before.
#include "run/menu_timeline.h"

#include <algorithm>

#include "config/settings.h"
#include "config/settings_file.h"
#include "platform/profile_text.h"

namespace sim {

namespace {

constexpr int32_t TitleFont = 1;
// Text columns in pixels: labels start left of this, values right of it, and the
// description panel right of PanelColumn.
constexpr float ValueColumn = 100.0f;
constexpr float PanelColumn = 238.0f;

bool IsSelectedColour(const TextState& s) {
  return s.colour[0] == 0 && s.colour[1] == 0 && s.colour[2] == 0 && s.colour[3] == 255;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

MenuTimeline::Screen MenuTimeline::Read(const World& w) {
  Screen screen;
  const float width = static_cast<float>(std::max(w.screenWidth, 1));
  for (const DrawnText& t : w.lastFrame.texts) {
    if (t.state.font == TitleFont) {
      if (!screen.title) screen.title = t.text;
      continue;
    }
    const float x = t.x * width;
    if (x >= PanelColumn) continue;
    if (x < ValueColumn || screen.rows.empty()) {
      screen.rows.push_back({t.text, "", IsSelectedColour(t.state)});
    } else {
      screen.rows.back().value = t.text;
    }
  }
  return screen;
}

// The saved settings as the plug-in would read them from the file: a missing, empty
// or out-of-range value gives the default.
MenuTimeline::SavedValues MenuTimeline::SavedSettings(const std::optional<std::string>& bytes) {
  SavedValues values;
  for (const IntSettingRow& row : IntSettingRows) {
    if (!row.saved) continue;
    int32_t value = row.defaultValue;
    if (bytes) {
      if (const auto found = ProfileFindValue(*bytes, row.section, row.key)) {
        const std::string copy = ProfileCopyValue(*found, ProfileIntBufferSize);
        if (!copy.empty()) value = ProfileParseInt(copy);
        if (value < row.min || value > row.max) value = row.defaultValue;
      }
    }
    values.emplace_back(row.key, value);
  }
  return values;
}

// A page is left only by back, which saves. The line names what the file now holds
// differently, or that the save failed when the plug-in said so this frame.
void MenuTimeline::NoteSaved(const World& w, uint32_t now, const SettingsFn& settings, const NoteFn& note) {
  for (const Notification& n : w.notifications) {
    if (n.postedAt == now && n.text == SettingsNotSavedText) {
      note("settings not saved");
      return;
    }
  }
  const SavedValues values = SavedSettings(settings());
  std::string changes;
  for (size_t i = 0; i < values.size() && i < saved_.size(); ++i) {
    if (values[i].second == saved_[i].second) continue;
    changes += (changes.empty() ? ": " : ", ") + values[i].first + " " + std::to_string(saved_[i].second) + " -> " +
               std::to_string(values[i].second);
  }
  note("settings saved" + changes);
  saved_ = values;
}

std::optional<std::string> MenuTimeline::SelectedRowWithoutValue() const {
  for (const Row& row : rows_)
    if (row.selected) return row.value.empty() ? std::optional<std::string>(row.label) : std::nullopt;
  return std::nullopt;
}

void MenuTimeline::NoteSelected(const std::vector<Row>& rows, const NoteFn& note) {
  for (const Row& row : rows) {
    if (row.selected) note("menu row " + Quote(row.label) + (row.value.empty() ? "" : " " + row.value));
  }
}

void MenuTimeline::Observe(const World& w, uint32_t now, bool scriptHeld, const SettingsFn& settings,
                          const NoteFn& note) {
  Screen screen = Read(w);
  if (!screen.title) {
    if (pages_.empty() || scriptHeld) return;
    NoteSaved(w, now, settings, note);
    note("menu closed");
    pages_.clear();
    rows_.clear();
    return;
  }
  if (pages_.empty()) {
    note("menu opened");
    saved_ = SavedSettings(settings());
  }
  if (pages_.empty() || *screen.title != pages_.back()) {
    const auto below = std::find(pages_.begin(), pages_.end(), *screen.title);
    if (below != pages_.end()) {
      // Back to a page further down: the pages above it were left.
      NoteSaved(w, now, settings, note);
      pages_.erase(below + 1, pages_.end());
    } else {
      pages_.push_back(*screen.title);
    }
    note("menu page " + Quote(*screen.title));
    NoteSelected(screen.rows, note);
    rows_ = std::move(screen.rows);
    return;
  }
  // The same page: values that changed, then a move of the selection.
  bool moved = screen.rows.size() != rows_.size();
  for (size_t i = 0; i < screen.rows.size() && i < rows_.size(); ++i) {
    const Row& row = screen.rows[i];
    if (row.label == rows_[i].label && row.value != rows_[i].value)
      note("menu " + Quote(row.label) + ": " + rows_[i].value + " -> " + row.value);
    if (row.selected != rows_[i].selected || row.label != rows_[i].label) moved = true;
  }
  if (moved) NoteSelected(screen.rows, note);
  rows_ = std::move(screen.rows);
}

}  // namespace sim
