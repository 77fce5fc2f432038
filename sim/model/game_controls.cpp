// The game's controls the plug-in reads and the keys that press them.
#include "model/game_controls.h"

#include <cctype>

namespace sim {

namespace {

struct KeyControl {
  uint32_t key;  // virtual-key code
  int32_t control;
  bool inVehicleOnly;
};

// Default keyboard bindings of the controls in ReadControls (same source). On foot
// Space is the jump, which the plug-in does not read.
constexpr std::array<KeyControl, 9> KeyControls = {{
    {0x20, 76, true},    // SPACE
    {0x45, 51, false},   // E
    {0x26, 172, false},  // UP
    {0x28, 173, false},  // DOWN
    {0x25, 174, false},  // LEFT
    {0x27, 175, false},  // RIGHT
    {0x0D, 201, false},  // RETURN
    {0x08, 202, false},  // BACK
    {0x1B, 202, false},  // ESCAPE
}};

// The plug-in's own keys: the menu key (F1 to F12 by menuKey, each also a back key
// in the menu) and the menu's numpad keys 0, 2, 4, 5, 6 and 8.
bool IsPluginKey(uint32_t key) {
  if (key >= 0x70 && key <= 0x7B) return true;
  switch (key) {
    case 0x60: case 0x62: case 0x64: case 0x65: case 0x66: case 0x68: return true;
    case 0x10: case 0x11: case 0x52: return true;  // Ctrl+Shift+R writes the session record
    default: return false;
  }
}

}  // namespace

int32_t ControlByName(const std::string& raw) {
  std::string name;
  for (char c : raw) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const GameControl& c : ReadControls)
    if (name == c.name) return c.number;
  return -1;
}

std::string ControlLabel(int32_t number) {
  for (const GameControl& c : ReadControls)
    if (c.number == number) return std::string(c.name) + " (" + std::to_string(number) + ")";
  for (const GameControl& c : KeyActedControls)
    if (c.number == number) return std::string(c.name) + " (" + std::to_string(number) + ")";
  return std::to_string(number);
}

bool IsMenuControl(int32_t number) { return (number >= 172 && number <= 175) || number == 201 || number == 202; }

std::vector<int32_t> ControlsOfKey(uint32_t key, bool inVehicle) {
  std::vector<int32_t> controls;
  for (const KeyControl& k : KeyControls)
    if (k.key == key && (inVehicle || !k.inVehicleOnly)) controls.push_back(k.control);
  return controls;
}

// F1 to F11 anywhere (F4 and F12 press none); the numpad's in a vehicle, as the game's
// aircraft and submarines take them (the model does not tell those from cars).
std::vector<int32_t> ActedControlsOfKey(uint32_t key, bool inVehicle) {
  struct Binding {
    uint32_t key;
    int32_t control;
  };
  static constexpr Binding Bindings[] = {
      {0x70, 288}, {0x71, 289}, {0x72, 170}, {0x74, 166}, {0x74, 318}, {0x74, 327}, {0x75, 167}, {0x76, 168},
      {0x77, 169}, {0x78, 56},  {0x79, 57},  {0x7A, 344}, {0x64, 108}, {0x64, 124}, {0x65, 110}, {0x65, 112},
      {0x65, 126}, {0x65, 128}, {0x66, 107}, {0x66, 109}, {0x66, 123}, {0x66, 125}, {0x68, 111}, {0x68, 127},
  };
  std::vector<int32_t> controls;
  for (const Binding& b : Bindings)
    if (b.key == key && (inVehicle || key >= 0x70)) controls.push_back(b.control);
  return controls;
}

bool IsKeyActing(uint32_t key) { return IsPluginKey(key) || !ControlsOfKey(key, true).empty(); }

bool IsMenuKey(uint32_t key) {
  if (IsPluginKey(key)) return true;
  for (const int32_t control : ControlsOfKey(key, true))
    if (IsMenuControl(control)) return true;
  return false;
}

std::string ActingKeysText() {
  return "the keys that act: F1 to F12, NUMPAD0, NUMPAD2, NUMPAD4, NUMPAD5, NUMPAD6, NUMPAD8, CONTROL, SHIFT, R, SPACE, E, "
         "UP, DOWN, LEFT, RIGHT, RETURN (ENTER), BACK (BACKSPACE), ESCAPE (ESC) (see --help)";
}

std::string KeyRefusal(const std::string& keyName) {
  return keyName + " is read neither by Tankora nor by a game control it reads, so it would change nothing; " +
         ActingKeysText();
}

std::string ControlNameRefusal(const std::string& quotedName, const std::optional<std::string>& nearest) {
  std::string t = quotedName + " is not a control Tankora reads" +
                  (nearest ? " (did you mean \"" + *nearest + "\"?)" : std::string()) +
                  ", so it would change nothing; the controls that act:";
  for (const GameControl& c : ReadControls) t += std::string(&c == ReadControls.data() ? " " : ", ") + ControlLabel(c.number);
  return t + " (any other control goes in by its number; see --help)";
}

std::vector<std::string> ControlNames() {
  std::vector<std::string> names;
  for (const GameControl& c : ReadControls) names.emplace_back(c.name);
  return names;
}

// "  172 INPUT_CELLPHONE_UP", the number right-aligned, padded to width.
static std::string ControlColumn(const GameControl& c, size_t width) {
  std::string number = std::to_string(c.number);
  number.insert(0, 3 - number.size(), ' ');
  std::string line = "  " + number + " " + c.name;
  line.resize(width, ' ');
  return line;
}

std::string ControlsHelpText() {
  std::string t =
      "\nKeys (\"key\", \"tap\": a name or a virtual-key code). Tankora reads the menu key (F11, or F1 to F12 by\n"
      "menuKey; in the menu every F-key goes back) and NUMPAD8 / NUMPAD2 (row up / down), NUMPAD4 / NUMPAD6\n"
      "(value down / up), NUMPAD5 (select), NUMPAD0 (back) and, with recordSession=1, CONTROL + SHIFT + R\n"
      "(write the session record) itself. The other keys press the game controls\n"
      "below as the game's default keyboard bindings do: SPACE the handbrake while the player sits in a\n"
      "vehicle, E the context action, the arrow keys, RETURN (ENTER), BACK and ESCAPE (ESC) the menu's\n"
      "controls. Any other key is refused: nothing would read it.\n"
      "\nControls (\"control\", \"press\": a name below or any number of input group 2), those Tankora reads:\n";
  for (const GameControl& c : ReadControls) {
    std::string keys = std::string("key ") + c.keys;
    keys.resize(26, ' ');
    t += ControlColumn(c, 31) + keys + c.purpose + "\n";
  }
  t +=
      "  While the menu is open it disables 19 other controls of group 2 each frame (see the trace's\n"
      "  DisableControlAction calls); a disabled control reads as not pressed that frame.\n"
      "\nThe game's own controls on the menu's keys, which the game acts on itself (the timeline says\n"
      "\"the game acts on ...\" when a held key presses one that is not disabled); Tankora disables them\n"
      "while the menu is open and for 200 ms after it closes:\n";
  for (const GameControl& c : KeyActedControls) t += ControlColumn(c, 52) + "key " + c.keys + "\n";
  return t;
}

}  // namespace sim
