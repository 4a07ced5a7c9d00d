// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyboards/KeyboardLayout.h"
#include "settings/KeyMapTable.h"

namespace krv {

// What a reader types and what a computer makes of it, so that a swipe that arrived wrong can be
// explained: a table made for another keyboard, Caps Lock, an AltGr that arrives as plain Alt, a
// dead key the reader was not told to follow with the space bar.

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

// One character of a swipe that did not arrive as expected, explained for the operator.
struct SwipeDifference {
  // In the expected text (for an extra character: where it arrived, counted in the expected text).
  std::size_t position = 0;
  char32_t expected = 0;    // 0: a character arrived that was not expected
  char32_t arrived = 0;     // 0: nothing arrived for it
  std::string explanation;  // one line, UTF-8, no line break
  bool operator==(const SwipeDifference&) const = default;
};

// Texts up to this many cells of alignment (length + 1 times length + 1, after the common start
// and end are set aside) are aligned with the fewest changes; longer ones are compared position
// by position, so that a hostile text costs neither much memory nor much time. Swipes are a few
// hundred characters.
inline constexpr std::size_t kMaxAlignedCells = 1'000'000;

// Lines up what arrived with what was expected (a minimal edit alignment: kept, changed, missing,
// extra; among equally short ones the one that keeps the most characters) and explains each
// difference from the table the reader was sent and this computer's keyboard, by the first cause
// that fits: no key in the table, a dead key the reader does not follow with Space, AltGr read as
// Alt, Caps Lock, a table made for another keyboard; else what was sent and what arrived.
std::vector<SwipeDifference> ExplainSwipe(std::u32string_view expected, std::u32string_view arrived,
                                          const KeyMapTable& table, const KeyboardLayout& layout);

// Characters as the window shows them, so that the operator can find them in the setting boxes:
// "<CR>", "<SP>", "<0x09>" for other control characters and "<U+2028>" for what is no character
// the operator could see; the rest as themselves.
std::string ShownCharacters(std::u32string_view characters);

// A key as the operator finds it on this keyboard: what it types without modifiers, a letter key
// by its upper case as its cap shows it ("Q", "1", "^"), or "Space", "Enter", "Tab", or "key 0x64"
// when it types nothing.
std::string KeyName(std::uint8_t usage, const KeyboardLayout& layout);

}  // namespace krv
