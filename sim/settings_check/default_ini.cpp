// The default settings file: the settings tables' keys, defaults and ranges, with a
// comment for each key, wrapped to the width of a plain-text editor.
#include "settings_check/default_ini.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/settings_file.h"
#include "core/version.h"
#include "stations/station_table.h"

namespace {

constexpr size_t LineWidth = 96;  // a comment line, "; " included
constexpr const char* LineEnd = "\r\n";

// What a key does, in the order of its table.
struct KeyNote {
  const char* key;
  const char* note;
};

constexpr std::array<KeyNote, IntSettingRows.size()> IntNotes = {{
    {"isActive", "1: Tankora runs. 0: it is switched off (no fuel, no bar, no markers); only the menu still "
                 "opens, to switch it on again."},
    {"menuKey", "The function key of the menu: 1 is F1, 12 is F12. A tap opens the menu; holding the key "
                "down hides or shows the fuel bar."},
    {"fuelTime", "How long a full tank lasts at full consumption, in minutes, as a step of the table below. "
                 "An idling engine uses a twentieth of full consumption."},
    {"showRoute", "1: while fuel is at 20 % or less, a GPS route leads to the nearest gas station. 0: never a "
                  "route."},
    {"showBlips", "Which gas stations the map shows. 0: only the nearest, and only while fuel is at 20 % or "
                  "less. 1: all, always. 2: all, while you are in a vehicle with a tank."},
    {"realisticRefuel", "1: refuelling needs the vehicle to stand still and adds 6 litres a second. 0: the "
                        "tank is filled at once."},
    {"refuelOnInput", "When refuelling at a station starts (the menu's Refuel Input). 0, AUTO: by itself. 1, "
                      "ONCE: after one press of the handbrake button. 2, HOLD: only while the handbrake button is "
                      "held."},
    {"payForFuel", "1: fuel bought at a station is paid from your character's cash. 0: it is free."},
    {"gasPrice", "The price of a litre in dollars, as a step of the table below (only with payForFuel=1)."},
    {"lowFuelAudio", "1: a sound plays twice when fuel falls to 20 % while the engine runs, and repeats as "
                     "lowFuelAudioInterval says."},
    {"lowFuelAudioInterval", "While fuel stays low, the sound repeats every this many times 10 seconds. 0: it "
                             "does not repeat (it still plays twice as fuel falls to 20 %)."},
    {"lowFuelNote", "1: the notification noteCrit is shown once when fuel falls to 20 % while the engine "
                    "runs."},
    {"repairAndRefuel", "1: when the game fills a vehicle's own fuel level (a repair shop, or another mod's "
                        "vehicle fix), the tank is filled too. 0: the tank keeps its level."},
    {"recordSession", "1: Tankora keeps a record of what the game answered while you play (about 20 minutes of "
                      "driving from the start), for a problem report: Ctrl+Shift+R writes it beside Tankora.asi as "
                      "TankoraRecord-001.tkr (then 002, ...). 0: no record. Read only: the menu never writes it."},
    {"isBarDisplayed", "1: the fuel bar is shown at the bottom left of the screen."},
    {"isDataShared", "1: the fuel level of your vehicle (0.0 to 1.0) is published for other mods in the "
                     "float decorator \"CokeInPossession\"."},
    {"barX", "The bar's left edge, in thousandths of the screen width."},
    {"barY", "The bar's vertical centre, in thousandths of the screen height."},
    {"barW", "The bar's width, in thousandths of the screen width."},
    {"barH", "The bar's height, in two-thousandths of the screen height."},
    {"barNormR", "Red of the bar's fill. The six colour keys are read only: the menu never writes them."},
    {"barNormG", "Green of the bar's fill."},
    {"barNormB", "Blue of the bar's fill."},
    {"barCritR", "Red of the bar's fill while fuel is at 20 % or less."},
    {"barCritG", "Green of the bar's fill while fuel is low."},
    {"barCritB", "Blue of the bar's fill while fuel is low."},
}};

constexpr std::array<KeyNote, TextSettingRows.size()> TextNotes = {{
    {"noteFull", "Shown when the tank is full after refuelling."},
    {"noteRefuel", "Shown while fuel flows at a station or from the jerry can."},
    {"noteRefuelInput1", "The help text at a station is noteRefuelInput1, the handbrake button and "
                         "noteRefuelInput2."},
    {"noteRefuelInput2", "The help text's second half."},
    {"noteCrit", "Shown when fuel falls to 20 % (with lowFuelNote=1)."},
    {"noteEmpty", "Shown when the tank runs dry."},
    {"noteBlip", "The name of the gas-station markers on the map."},
    {"noteJerryCan1", "The help text beside a vehicle with the jerry can in hand is noteJerryCan1, the "
                      "context button and noteJerryCan2."},
    {"noteJerryCan2", "That help text's second half."},
}};

constexpr bool SameKey(const char* a, const char* b) { return std::string_view(a) == std::string_view(b); }

template <typename Rows, typename Notes>
constexpr bool NotesFollowRows(const Rows& rows, const Notes& notes) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (!SameKey(rows[i].key, notes[i].key)) return false;
  return true;
}
static_assert(NotesFollowRows(IntSettingRows, IntNotes), "one note per numeric setting, in table order");
static_assert(NotesFollowRows(TextSettingRows, TextNotes), "one note per text setting, in table order");

struct Writer {
  std::string text;

  void Line(std::string_view line) {
    text += line;
    text += LineEnd;
  }

  // "; " and the words of note, wrapped.
  void Comment(std::string_view note) {
    std::string line = ";";
    size_t i = 0;
    while (i < note.size()) {
      const size_t space = note.find(' ', i);
      const std::string_view word = note.substr(i, space == std::string_view::npos ? std::string_view::npos : space - i);
      if (line.size() > 1 && line.size() + 1 + word.size() > LineWidth) {
        Line(line);
        line = ";";
      }
      line += ' ';
      line += word;
      i = space == std::string_view::npos ? note.size() : space + 1;
    }
    Line(line);
  }

  void Section(const char* name) {
    Line("");
    Line(std::string("[") + name + "]");
  }
};

std::string_view TrimmedEnd(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

std::string Number(int32_t value) { return std::to_string(value); }

// "-3 = 0.56" and so on, for every step of a range, several to a line.
void StepTable(Writer& w, const IntSettingRow& row, const char* unit) {
  w.Line(std::string(";   step = ") + unit + ":");
  std::string line = ";";
  for (int32_t n = row.min; n <= row.max; ++n) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%6d = %-6.3g", n, static_cast<double>(E12Scale(n)));
    if (line.size() + std::string_view(cell).size() > LineWidth) {
      w.Line(TrimmedEnd(line));
      line = ";";
    }
    line += cell;
  }
  w.Line(TrimmedEnd(line));
}

void IntSection(Writer& w, const char* section) {
  w.Section(section);
  for (size_t i = 0; i < IntSettingRows.size(); ++i) {
    const IntSettingRow& row = IntSettingRows[i];
    if (std::string_view(row.section) != section) continue;
    w.Comment(std::string(IntNotes[i].note) + " Range " + Number(row.min) + " to " + Number(row.max) + ", default " +
              Number(row.defaultValue) + ".");
    if (row.field == &Settings::fuelTime) StepTable(w, row, "minutes");
    if (row.field == &Settings::gasPrice) StepTable(w, row, "dollars per litre");
    w.Line(std::string(row.key) + "=" + Number(row.defaultValue) + ";");
  }
}

}  // namespace

std::string DefaultSettingsText() {
  Writer w;
  w.Comment(std::string(SettingsFileName) + ": the settings of Tankora " + TankoraVersionText +
            ", every one at its default. Keep this file beside Tankora.asi.");
  w.Comment("Lines starting with \";\" are comments. Numbers are whole numbers; the \";\" after a number is how "
            "Tankora writes it and may stay. A number outside its range is read as the default. A missing key "
            "has its default too.");
  w.Comment("The menu writes the keys of [GENERAL] and the first six keys of [BAR] when you leave one of its "
            "pages, and leaves every other line as it is. The colours and the texts are changed here only. "
            "Tankora reads this file when the game starts and when it is switched on in the menu; edit it "
            "with the game closed, since leaving a menu page writes the menu's keys over your edits.");
  IntSection(w, SectionGeneral);
  IntSection(w, SectionBar);

  w.Section(SectionNotifications);
  w.Comment("Texts, at most 63 bytes each, shown as they are written. Read only: the menu never writes them.");
  for (size_t i = 0; i < TextSettingRows.size(); ++i) {
    const TextSettingRow& row = TextSettingRows[i];
    w.Comment(std::string(TextNotes[i].note) + " Default: " + row.defaultValue);
    w.Line(std::string(row.key) + "=" + row.defaultValue);
  }

  // The explanation above the header: a station the menu adds goes right below it.
  w.Line("");
  w.Comment("Up to " + Number(StationCount) + " gas stations, " + StationKey(0) + " to " + StationKey(StationCount - 1) +
            ", each as (x|y|z) in whole metres of the game world. There are none until you add them: the menu's "
            "\"Create Here\" adds one where you stand and \"Remove Nearest\" removes the one within 30 m. An "
            "example, without its \";\", follows the section's name:");
  w.Line(std::string("[") + SectionStations + "]");
  GasStation example = {};
  example.x = -70;
  example.y = 5;
  example.z = 29;
  w.Line("; " + StationKey(0) + "=" + StationEntryText(example));
  return w.text;
}

int WriteDefaultSettings(const std::string& path, std::ostream& out, std::ostream& err) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << DefaultSettingsText();
  file.close();
  if (!file) {
    err << "tankora-sim: error: cannot write " << path << "\n";
    return 1;
  }
  out << "Default settings file written: " << path << "\n";
  return 0;
}
