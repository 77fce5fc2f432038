// The keyboard: key messages to the plug-in's handler, with the auto-repeat of held
// keys.
#include "run/host.h"

#include <algorithm>

#include "model/game_controls.h"
#include "model/sim_math.h"

namespace sim {

namespace {

constexpr uint32_t FirstRepeatMs = 500;
constexpr uint32_t RepeatMs = 33;

uint8_t ScanCode(uint32_t code) {
  if (code >= 0x70 && code <= 0x79) return static_cast<uint8_t>(0x3B + (code - 0x70));  // F1..F10
  if (code == 0x7A) return 0x57;
  if (code == 0x7B) return 0x58;
  static constexpr uint8_t numpad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (code >= 0x60 && code <= 0x69) return numpad[code - 0x60];
  return 0;
}

}  // namespace

void Host::SendKeyMessage(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
                          int32_t wasDownBefore, int32_t isUpNow) {
  if (!keyboard_) return;
  try {
    keyboard_(key, repeats, scanCode, isExtended, isWithAlt, wasDownBefore, isUpNow);
  } catch (const HostFault&) {
  }
}

void Host::KeyMessage(uint32_t code, bool down, const char* step) {
  HeldKey* held = nullptr;
  for (HeldKey& k : heldKeys_)
    if (k.code == code) held = &k;
  if (down) {
    SendKeyMessage(code, 1, ScanCode(code), 0, 0, held ? 1 : 0, 0);
    if (!held) {
      const HeldInput input = MenuInputDown();
      heldKeys_.push_back({code, now_ + FirstRepeatMs, input.menuOpenAtDown, input.menuReadsAtDown});
    }
    game_->world().keysHeld.insert(code);
  } else {
    if (held && IsMenuKey(code)) {
      NoteUnread(std::string(step) + " " + KeyName(code), {held->menuOpenAtDown, held->menuReadsAtDown});
      // NUMPAD4 / NUMPAD6 and LEFT / RIGHT change the selected row's value.
      if (code == 0x64 || code == 0x66 || code == 0x25 || code == 0x27)
        NoteNoValue(std::string(step) + " " + KeyName(code), {held->menuOpenAtDown, held->menuReadsAtDown});
    }
    SendKeyMessage(code, 1, ScanCode(code), 0, 0, 1, 1);
    std::erase_if(heldKeys_, [code](const HeldKey& k) { return k.code == code; });
    game_->world().keysHeld.erase(code);
  }
}

Host::HeldInput Host::MenuInputDown() const { return {menuTimeline_.IsOpen(), menuReads_}; }

// The menu was open while the input was down (it may have opened meanwhile and still
// been in its opening pause) and read nothing in that time.
void Host::NoteUnread(const std::string& what, const HeldInput& held) {
  if ((held.menuOpenAtDown || menuTimeline_.IsOpen()) && menuReads_ == held.menuReadsAtDown)
    Note("> " + what + ": the menu did not read it");
}

// A value key the open menu read while the selected row has no value to change.
void Host::NoteNoValue(const std::string& what, const HeldInput& held) {
  if (!menuTimeline_.IsOpen() || menuReads_ == held.menuReadsAtDown) return;
  if (const std::optional<std::string> row = menuTimeline_.SelectedRowWithoutValue())
    Note("> " + what + ": the row \"" + *row + "\" has no value to change; nothing happens");
}

std::string Host::KeyEffect(uint32_t code) const {
  const std::vector<int32_t> controls = ControlsOfKey(code, game_->world().PlayerVehicle() != nullptr);
  if (controls.empty() && !ControlsOfKey(code, true).empty()) return " (on foot it presses nothing Tankora reads)";
  std::string text;
  for (const int32_t c : controls) text += (text.empty() ? " (presses " : ", ") + ControlLabel(c);
  return text.empty() ? text : text + ")";
}

// Auto-repeat of held keys: the first after 500 ms, then every 33 ms. Repeats that
// fall due together come as one message with their count.
void Host::DeliverKeyRepeats() {
  for (HeldKey& k : heldKeys_) {
    uint16_t count = 0;
    while (Reached(now_, k.nextRepeat)) {
      ++count;
      k.nextRepeat += RepeatMs;
    }
    if (count) SendKeyMessage(k.code, count, ScanCode(k.code), 0, 0, 1, 0);
  }
}

}  // namespace sim
