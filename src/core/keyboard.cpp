// Keyboard hook: records the last message per key for the script loop and the menu.
#include "core/keyboard.h"

#include "core/session_record.h"
#include "platform/platform.h"

std::array<KeyState, KeyCodeCount> KeyStateTable = {};

namespace {
constexpr uint32_t LostKeyUpMs = 5000;
}

void OnKeyboardMessage(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended,
                       int32_t isWithAlt, int32_t wasDownBefore, int32_t isUpNow) {
  if (IsRecording()) RecordKey(key, repeats, scanCode, isExtended, isWithAlt, wasDownBefore, isUpNow);
  if (key >= KeyCodeCount) return;
  KeyStateTable[key] = {TickCount(), isWithAlt, wasDownBefore, isUpNow};
}

bool IsKeyDown(uint32_t key) {
  if (key >= KeyCodeCount) return false;
  const KeyState& state = KeyStateTable[key];
  // The message's age, not now < time + 5000: in the 5000 ms before the tick count
  // wraps that sum wraps first, and a held key would read as up.
  return TickCount() - state.time < LostKeyUpMs && state.isUpNow == 0;
}

void ResetKeyboard() { KeyStateTable = {}; }
