// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's layout table made from what a keyboard's keys type.
#include "keyboards/KeyboardLayout.h"
#include "tests/keyboards/TableEntry.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

KeyboardKey Key(std::uint8_t usage, std::array<KeyOutput, kShiftStates> outputs) {
  return {usage, outputs};
}

using Entry = test::TableEntry;
using test::EntryOf;

// Each rule of the choice, on a small keyboard where several keys could type one character.
TEST(KeyTableForLayout, ChoosesTheKeyAnOperatorWouldPress) {
  KeyboardLayout layout;
  layout.keys = {
      Key(0x14, {{{U'q'}, {U'Q'}, {U'@'}, {}}}),
      // '@' also with both modifiers elsewhere: AltGr alone is fewer.
      Key(0x1F, {{{U'2'}, {U'"'}, {U'@'}, {U'@'}}}),
      // '~' both dead here and direct with AltGr and Shift on another key: direct wins.
      Key(0x30, {{{U'+'}, {U'*'}, {U'~', true}, {}}}),
      Key(0x38, {{{U'-'}, {U'_'}, {U'-'}, {U'~'}}}),
      // '^' only as a dead key: typed dead, then a blank.
      Key(0x35, {{{U'^', true}, {U'\xB0'}, {}, {}}}),
      // '`' dead with Shift.
      Key(0x2E, {{{U'\'', true}, {U'`', true}, {}, {}}}),
      // The key beside left Shift repeats '\\' and '|', which another key types without AltGr:
      // that one wins. '<' is typed elsewhere only with AltGr, and '>' there too but dead: the
      // key beside left Shift wins.
      Key(0x64, {{{U'<'}, {U'>'}, {U'\\'}, {U'|'}}}),
      Key(0x31, {{{U'\\'}, {U'|'}, {}, {}}}),
      Key(0x1A, {{{U'w'}, {U'W'}, {U'>', true}, {U'<'}}}),
      // A keypad key is never used, NumLock decides what it types.
      Key(0x54, {{{U'/'}, {U'/'}, {}, {}}}),
      // Shift before AltGr when both type it with one modifier.
      Key(0x24, {{{U'7'}, {U'/'}, {U'{'}, {}}}),
      Key(0x25, {{{U'8'}, {U'('}, {U'/'}, {}}}),
      Key(0x2C, {{{U' '}, {U' '}, {U' '}, {U' '}}}),
      Key(0x28, {{{U'\r'}, {U'\r'}, {}, {}}}),
  };
  const KeyMapTable table = KeyTableForLayout(layout);
  const struct {
    char32_t character;
    Entry entry;
  } cases[] = {
      {U'q', {0, 0x14}},
      {U'Q', {1, 0x14}},
      {U'@', {6, 0x14}},
      {U'"', {1, 0x1F}},
      {U'~', {7, 0x38}},
      {U'^', {16, 0x35}},
      {U'`', {17, 0x2E}},
      {U'\'', {16, 0x2E}},
      {U'\\', {0, 0x31}},
      {U'|', {1, 0x31}},
      {U'<', {0, 0x64}},
      {U'>', {1, 0x64}},
      {U'/', {1, 0x24}},
      {U'{', {6, 0x24}},
      {U' ', {0, 0x2C}},
      {U'\r', {0, 0x28}},
      // Nothing types these, and nothing but Enter below 32 or at 127 has a key.
      {U'a', {0, 0}},
      {U'\n', {0, 0}},
      {U'\t', {0, 0}},
      {127, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(EntryOf(table, c.character), c.entry);
  }
  // Characters past the first 128 codes are out of any table's reach.
  for (std::size_t code = kKeyLayoutLines; code < table.size() / 2; ++code)
    EXPECT_EQ(EntryOf(table, static_cast<char32_t>(code)), (Entry{0, 0})) << code;
}

}  // namespace
}  // namespace krv
