// The game's controls the plug-in reads (input group 2), by number and name, and the
// keyboard keys that press them by default; the keys the plug-in reads itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct GameControl {
  int32_t number;
  const char* name;     // the game's own name
  const char* keys;     // default keyboard keys, as the host names them
  const char* purpose;  // what the plug-in does with it
};

// Names and default keys: FiveM documentation, game references, "Controls"
// (docs.fivem.net/docs/game-references/controls/).
inline constexpr std::array<GameControl, 8> ReadControls = {{
    {51, "INPUT_CONTEXT", "E", "hold to pour the jerry can"},
    {76, "INPUT_VEH_HANDBRAKE", "SPACE (in a vehicle)", "station refuelling with refuelOnInput 1 (ONCE) or 2 (HOLD)"},
    {172, "INPUT_CELLPHONE_UP", "UP", "menu: row up"},
    {173, "INPUT_CELLPHONE_DOWN", "DOWN", "menu: row down"},
    {174, "INPUT_CELLPHONE_LEFT", "LEFT", "menu: value down"},
    {175, "INPUT_CELLPHONE_RIGHT", "RIGHT", "menu: value up"},
    {201, "INPUT_FRONTEND_ACCEPT", "RETURN", "menu: select"},
    {202, "INPUT_FRONTEND_CANCEL", "BACK, ESCAPE", "menu: back"},
}};

// The game's controls on the function keys and the numpad keys the menu reads, which
// the game acts on itself (the same source, and its keyboard mapping). The model notes
// when the game acts on one: a held key bound to it, the control not disabled.
inline constexpr std::array<GameControl, 24> KeyActedControls = {{
    {288, "INPUT_REPLAY_START_STOP_RECORDING", "F1", ""},
    {289, "INPUT_REPLAY_START_STOP_RECORDING_SECONDARY", "F2", ""},
    {170, "INPUT_SAVE_REPLAY_CLIP", "F3", ""},
    {166, "INPUT_SELECT_CHARACTER_MICHAEL", "F5", ""},
    {318, "INPUT_REPLAY_SAVE", "F5", ""},
    {327, "INPUT_REPLAY_TIMELINE_SAVE", "F5", ""},
    {167, "INPUT_SELECT_CHARACTER_FRANKLIN", "F6", ""},
    {168, "INPUT_SELECT_CHARACTER_TREVOR", "F7", ""},
    {169, "INPUT_SELECT_CHARACTER_MULTIPLAYER", "F8", ""},
    {56, "INPUT_DROP_WEAPON", "F9", ""},
    {57, "INPUT_DROP_AMMO", "F10", ""},
    {344, "INPUT_SWITCH_VISOR", "F11", ""},
    {108, "INPUT_VEH_FLY_ROLL_LEFT_ONLY", "NUMPAD4 (in a vehicle)", ""},
    {124, "INPUT_VEH_SUB_TURN_LEFT_ONLY", "NUMPAD4 (in a vehicle)", ""},
    {110, "INPUT_VEH_FLY_PITCH_UD", "NUMPAD5 (in a vehicle)", ""},
    {112, "INPUT_VEH_FLY_PITCH_DOWN_ONLY", "NUMPAD5 (in a vehicle)", ""},
    {126, "INPUT_VEH_SUB_PITCH_UD", "NUMPAD5 (in a vehicle)", ""},
    {128, "INPUT_VEH_SUB_PITCH_DOWN_ONLY", "NUMPAD5 (in a vehicle)", ""},
    {107, "INPUT_VEH_FLY_ROLL_LR", "NUMPAD6 (in a vehicle)", ""},
    {109, "INPUT_VEH_FLY_ROLL_RIGHT_ONLY", "NUMPAD6 (in a vehicle)", ""},
    {123, "INPUT_VEH_SUB_TURN_LR", "NUMPAD6 (in a vehicle)", ""},
    {125, "INPUT_VEH_SUB_TURN_RIGHT_ONLY", "NUMPAD6 (in a vehicle)", ""},
    {111, "INPUT_VEH_FLY_PITCH_UP_ONLY", "NUMPAD8 (in a vehicle)", ""},
    {127, "INPUT_VEH_SUB_PITCH_UP_ONLY", "NUMPAD8 (in a vehicle)", ""},
}};

// The controls of KeyActedControls a held key presses now.
std::vector<int32_t> ActedControlsOfKey(uint32_t key, bool inVehicle);

// The number of a control named as the game names it ("INPUT_VEH_HANDBRAKE", any
// case); -1 for a name not in ReadControls.
int32_t ControlByName(const std::string& name);
// "INPUT_CONTEXT (51)" for a control in ReadControls or KeyActedControls, else the number.
std::string ControlLabel(int32_t number);
// True for the menu's own controls (172 to 175, 201, 202).
bool IsMenuControl(int32_t number);

// The controls of ReadControls a keyboard key presses by default while the player
// sits in a vehicle or is on foot.
std::vector<int32_t> ControlsOfKey(uint32_t key, bool inVehicle);
// A key the plug-in reads itself (a menu key F1 to F12, the menu's numpad keys) or
// that presses one of ReadControls somewhere.
bool IsKeyActing(uint32_t key);
// A key the open menu reads, itself or through its controls.
bool IsMenuKey(uint32_t key);
// "the keys that act: F1 to F12, ...".
std::string ActingKeysText();
// Why a key is refused, and the keys that act.
std::string KeyRefusal(const std::string& keyName);
// Why a control name is refused (with the nearest name of ReadControls for a near
// miss), and the controls that act.
std::string ControlNameRefusal(const std::string& quotedName, const std::optional<std::string>& nearest);
// The names of ReadControls.
std::vector<std::string> ControlNames();
// The --help section on keys and controls.
std::string ControlsHelpText();

}  // namespace sim
