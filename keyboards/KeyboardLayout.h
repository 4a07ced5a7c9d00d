// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/KeyMapTable.h"

namespace krv {

// What a computer's keyboard layout types, as the system describes it: for each key of the main
// block, by its HID keyboard usage, the character each of the four shift states gives. The
// reader's layout table is made from this, so that the reader presses the key that gives each
// character on the computer it types into.
enum class ShiftState { Plain, Shift, AltGr, AltGrShift };
inline constexpr std::size_t kShiftStates = 4;

struct KeyOutput {
  char32_t character = 0;  // 0: the key gives no character in this state
  // A dead key: `character` is what it gives followed by a blank (the accent itself).
  bool dead = false;
};

struct KeyboardKey {
  std::uint8_t usage = 0;
  std::array<KeyOutput, kShiftStates> outputs{};
};

struct KeyboardLayout {
  std::vector<KeyboardKey> keys;
};

// The usage of the key beside left Shift on ISO keyboards, which some layout descriptions fill
// with a copy of another key's characters even where the keyboard has no such key.
inline constexpr std::uint8_t kUsageBesideLeftShift = 0x64;
inline constexpr std::uint8_t kUsageEnter = 0x28;

// The reader's modifier for each shift state: 1 Shift, 6 AltGr (right Alt, which Windows reads
// as Ctrl+Alt), 7 both; 16 more for a dead key, which the reader follows with a blank.
std::uint8_t ReaderModifier(ShiftState state, bool dead);

// The 128-entry table for the reader: for each code 32 to 126 the key that types it with the
// fewest modifiers, a key that types it directly before a dead key, and the key beside left Shift
// only when no other key types it without AltGr; never a keypad key. Enter for code 13. Every
// other code, and a character no key types, has no key (0, 0).
KeyMapTable KeyTableForLayout(const KeyboardLayout& layout);

// The keyboard a table was made for, as far as the table tells: each key types the characters
// whose entries name it. Where a simulation must type but this computer's keyboard is unknown.
KeyboardLayout LayoutTypedByTable(const KeyMapTable& table);

}  // namespace krv
