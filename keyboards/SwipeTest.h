// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceLink.h"
#include "keyboards/KeyboardLayout.h"
#include "settings/KeyMapTable.h"

namespace krv {

// What a swipe test compares and with what: the characters the operator expected and those that
// arrived, the table the reader types with and this computer's keyboard.
struct SwipeTestCase {
  std::u32string expected;
  std::u32string arrived;
  KeyMapTable table{};
  // Where the table comes from, in the operator's words: "the table the last Update sent".
  std::string tableSource;
  // This computer's keyboard; nullopt when it could not be read, and `keyboardProblem` says why.
  std::optional<KeyboardLayout> keyboard;
  std::string keyboardName;
  std::string keyboardProblem;
  // The characters (UTF-8) the layout check found the table cannot type for these settings.
  std::vector<std::string> knownUntypable;
  // The expected text is only the start of what arrives (the whole-layout test, whose characters
  // come before the card's data): what follows it is not compared.
  bool expectedIsStart = false;
};

// The result for the operator, a line each: what arrived and what was expected, with control
// characters in the window's notation, then each difference explained, or that every character
// arrived as expected.
std::vector<std::string> SwipeTestReport(const SwipeTestCase& test);

// The whole-layout test: every printable character, in code order, written as the package
// prefix, which the reader types before the data of every card. One string holds them all, so a
// single setting changes and a single Update puts the operator's own back.
std::u32string EveryPrintableCharacter();
bool WriteEveryPrintableCharacter(DeviceLink& usb);

// The inverse of ShownCharacters (keyboards/Typing.h), for what the operator types into the
// expected box: "<CR>", "<SP>" and "<0xHH>" anywhere in the text stand for their characters;
// everything else is itself.
std::u32string CharactersOfShown(std::u32string_view shown);

}  // namespace krv
