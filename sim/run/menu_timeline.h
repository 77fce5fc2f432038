// The menu in the timeline, as a player reads it off the screen: the menu opening,
// each page with its title, the selected row with its label and value, value
// changes, the settings saved when a page is left, and the menu closing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/world.h"

namespace sim {

class MenuTimeline {
 public:
  using NoteFn = std::function<void(const std::string&)>;
  // The settings file's bytes, or none when it does not exist.
  using SettingsFn = std::function<std::optional<std::string>()>;

  // At the end of every frame, with what the frame drew. scriptHeld: the script is
  // held inside a sequence of its own (a jerry-can pour), so a frame without the menu
  // does not close it.
  void Observe(const World& w, uint32_t now, bool scriptHeld, const SettingsFn& settings, const NoteFn& note);
  // Whether the menu was on screen at the last frame observed.
  bool IsOpen() const { return !pages_.empty(); }
  // The label of the selected row when it shows no value (a page or a command).
  std::optional<std::string> SelectedRowWithoutValue() const;

 private:
  struct Row {
    std::string label;
    std::string value;
    bool selected = false;
  };
  struct Screen {
    std::optional<std::string> title;
    std::vector<Row> rows;
  };
  using SavedValues = std::vector<std::pair<std::string, int32_t>>;

  static Screen Read(const World& w);
  static SavedValues SavedSettings(const std::optional<std::string>& bytes);
  void NoteSaved(const World& w, uint32_t now, const SettingsFn& settings, const NoteFn& note);
  static void NoteSelected(const std::vector<Row>& rows, const NoteFn& note);

  std::vector<std::string> pages_;  // titles, the main page first
  std::vector<Row> rows_;           // of the page on top
  SavedValues saved_;               // what the file held when last looked at
};

}  // namespace sim
