// The keyboard hook: the last message seen for every key.
#pragma once

#include <array>
#include <cstdint>

struct KeyState {
  uint32_t time = 0;  // tick count (ms) when the last message for the key arrived
  int32_t withAlt = 0;
  int32_t wasDownBefore = 0;
  // Non-zero for a key-up. A key never seen counts as up: as an all-zero entry it
  // would read as held for the first 5000 ms after the tick count wraps to 0.
  int32_t isUpNow = 1;
};

// Indexed by virtual-key code 0..254. Written by OnKeyboardMessage between frames,
// read by the script loop and the menu; reset by the load-time set-up.
inline constexpr uint32_t KeyCodeCount = 255;
extern std::array<KeyState, KeyCodeCount> KeyStateTable;

// The function keys' virtual-key codes, F1 to F12 in a row; the setting menuKey n names Fn.
inline constexpr uint32_t FirstFunctionKey = 0x70;  // F1
inline constexpr uint32_t LastFunctionKey = 0x7B;   // F12

void OnKeyboardMessage(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended, int32_t isWithAlt,
                       int32_t wasDownBefore, int32_t isUpNow);

// Held: the last message was not a key-up and came less than 5000 ms ago, so a lost
// key-up releases the key after five seconds. The age is measured across the tick
// count's wrap.
bool IsKeyDown(uint32_t key);

void ResetKeyboard();
