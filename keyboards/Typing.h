// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyboards/KeyboardLayout.h"
#include "settings/KeyMapTable.h"

namespace krv {

// What a reader types and what a computer makes of it: a table made for another keyboard, Caps
// Lock, an AltGr that arrives as plain Alt, a dead key the reader was not told to follow with the
// space bar.

// One key press of a reader: the HID modifier byte (bit 1 left Shift 0x02, bit 6 right Alt 0x40)
// and the usage.
struct KeyPress {
  std::uint8_t modifiers = 0;
  std::uint8_t usage = 0;
  bool operator==(const KeyPress&) const = default;
};

// The key presses a reader makes for `text` (character codes; Enter for '\r') through `table`:
// reader modifier 1 -> left Shift, 6 -> right Alt, 7 -> both; a dead-key entry (+16) is the key,
// then the space bar (usage 0x2C) with no modifier. A character with no key in the table (code >
// 127, or usage 0) makes no press, and neither does an entry whose modifier is none of 0, 1, 6, 7
// (16 more for a dead key): what a reader does with another value is the reader's own.
std::vector<KeyPress> KeyPressesFor(std::u32string_view text, const KeyMapTable& table);

// How the computer receives keys.
struct TypingConditions {
  // Letters of keys whose Shift state is the plain letter's upper case come out the other case.
  bool capsLock = false;
  // False: right Alt is not read as AltGr; the key types what it types without AltGr (Shift kept).
  bool altGrArrives = true;
};

// What a computer whose keyboard is `layout` makes of `presses`: the characters they type. A dead
// key followed by the space bar gives its accent; a dead key followed by another key gives nothing
// for the accent (the simulation does not compose) and that key types as usual. Enter (0x28)
// gives '\r', Tab (0x2B) '\t', Space (0x2C) ' ' when the layout has no entry for them. A key the
// layout does not know types nothing, and so does a key held with Ctrl, left Alt or the Windows
// key, which make it a shortcut rather than text. Usage 0 is no key at all and changes nothing.
std::u32string TypeOnKeyboard(std::span<const KeyPress> presses, const KeyboardLayout& layout,
                              TypingConditions conditions = {});

// A key as the operator finds it on this keyboard: what it types without modifiers, a letter key
// by its upper case as its cap shows it ("Q", "1", "^"), or "Space", "Enter", "Tab", or "key 0x64"
// when it types nothing.
std::string KeyName(std::uint8_t usage, const KeyboardLayout& layout);

}  // namespace krv
