// SPDX-License-Identifier: GPL-3.0-or-later
// What a reader types through its table and what a computer makes of it.
#include "keyboards/Typing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "keyboards/Keyboards.h"
#include "notation/CodePage.h"

namespace krv {
namespace {

KeyboardKey Key(std::uint8_t usage, std::array<KeyOutput, kShiftStates> outputs) {
  return {usage, outputs};
}

// A keyboard small enough to see every key: a letter key with AltGr letters, a French-like digit
// key whose Shift gives the digit, an accented letter over a digit, a dead key with two accents,
// a plain grave that is no dead key, Turkish i keys, and no Enter, Tab or space bar of its own.
KeyboardLayout SmallKeyboard() {
  KeyboardLayout layout;
  layout.keys = {
      Key(0x04, {{{U'a'}, {U'A'}, {U'æ'}, {U'Æ'}}}),
      Key(0x05, {{{U'b'}, {U'B'}, {U'{'}, {U'}'}}}),
      Key(0x14, {{{U'q'}, {U'Q'}, {U'@'}, {}}}),
      Key(0x1B, {{{U'x'}, {U'X'}, {}, {}}}),
      Key(0x1E, {{{U'&'}, {U'1'}, {}, {}}}),
      Key(0x1F, {{{U'é'}, {U'2'}, {U'~', true}, {}}}),
      Key(0x2F, {{{U'^', true}, {U'¨', true}, {U'['}, {}}}),
      Key(0x35, {{{U'`'}, {U'~'}, {}, {}}}),
      Key(0x33, {{{U'ö'}, {U'Ö'}, {}, {}}}),
      Key(0x0C, {{{U'i'}, {U'İ'}, {}, {}}}),
      Key(0x34, {{{U'ı'}, {U'I'}, {}, {}}}),
      Key(0x36, {{{U'<'}, {U'>'}, {}, {}}}),
      Key(0x2A, {{{U'\b'}, {U'\b'}, {}, {}}}),
      Key(0x65, {{{}, {}, {U'|'}, {}}}),
  };
  return layout;
}

void SetEntry(KeyMapTable& table, char32_t character, std::uint8_t modifier, std::uint8_t usage) {
  table[2 * character] = modifier;
  table[2 * character + 1] = usage;
}

std::string Utf8(std::u32string_view text) {
  return codepage::EncodeUtf8(text);
}

// A keyboard of the system's data, or nullopt (and why) where there is none to read.
std::optional<KeyboardLayout> SystemKeyboard(const std::string& name, std::string& error) {
  KeyboardMissing missing{};
  std::optional<FoundKeyboard> found = FindNamedKeyboard(name, error, missing);
  if (!found)
    return std::nullopt;
  return std::move(found->layout);
}

// Every printable character and Enter that the table has a key for, in code order.
std::u32string TypableText(const KeyMapTable& table) {
  std::u32string text = U"\r";
  for (char32_t c = 32; c < 127; ++c) {
    if (table[2 * c + 1] != 0)
      text += c;
  }
  return text;
}

TEST(KeyPressesFor, PressesTheKeyWithTheModifiersHeldAndSpaceAfterADeadKey) {
  KeyMapTable table{};
  SetEntry(table, U'a', 0, 0x04);
  SetEntry(table, U'A', 1, 0x04);
  SetEntry(table, U'@', 6, 0x14);
  SetEntry(table, U'}', 7, 0x05);
  SetEntry(table, U'^', 16, 0x2F);
  SetEntry(table, U'`', 17, 0x2E);
  SetEntry(table, U'~', 22, 0x30);
  SetEntry(table, U'|', 23, 0x64);
  SetEntry(table, U'\r', 0, 0x28);
  SetEntry(table, U'n', 1, 0);  // a modifier without a key is no key
  // Modifiers that are none of the reader's.
  SetEntry(table, U'x', 2, 0x1B);
  SetEntry(table, U'y', 32, 0x1C);
  SetEntry(table, U'z', 255, 0x1D);
  // The array holds bytes past the 128 entries a table fills; they are no keys.
  SetEntry(table, U'é', 0, 0x08);
  const struct {
    std::u32string text;
    std::vector<KeyPress> presses;
  } cases[] = {
      {U"a", {{0x00, 0x04}}},
      {U"A", {{0x02, 0x04}}},
      {U"@", {{0x40, 0x14}}},
      {U"}", {{0x42, 0x05}}},
      {U"^", {{0x00, 0x2F}, {0x00, 0x2C}}},
      {U"`", {{0x02, 0x2E}, {0x00, 0x2C}}},
      {U"~", {{0x40, 0x30}, {0x00, 0x2C}}},
      {U"|", {{0x42, 0x64}, {0x00, 0x2C}}},
      {U"\r", {{0x00, 0x28}}},
      {U"a^A", {{0x00, 0x04}, {0x00, 0x2F}, {0x00, 0x2C}, {0x02, 0x04}}},
      {U"", {}},
      {U"n", {}},
      {U"x", {}},
      {U"y", {}},
      {U"z", {}},
      {U"é", {}},
      {std::u32string(1, U'\0'), {}},
      {U"\x7F", {}},
      {U"\U0001F600", {}},
      {std::u32string(1, char32_t{0xFFFFFFFF}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyPressesFor(c.text, table), c.presses) << Utf8(c.text);
}

TEST(TypeOnKeyboard, TypesWhatEachKeyGivesInItsShiftState) {
  const KeyboardLayout layout = SmallKeyboard();
  const TypingConditions normal;
  const TypingConditions capsLock{.capsLock = true};
  const TypingConditions plainAlt{.altGrArrives = false};
  const struct {
    const char* what;
    std::vector<KeyPress> presses;
    TypingConditions conditions;
    std::u32string typed;
  } cases[] = {
      {"nothing", {}, normal, U""},
      {"four shift states", {{0, 0x04}, {0x02, 0x04}, {0x40, 0x04}, {0x42, 0x04}}, normal, U"aAæÆ"},
      {"right Shift is Shift", {{0x20, 0x04}}, normal, U"A"},
      {"a state the key has nothing for", {{0x42, 0x14}}, normal, U""},
      {"an unknown key", {{0, 0x64}}, normal, U""},
      {"Ctrl, left Alt, a Windows key", {{0x01, 0x04}, {0x04, 0x04}, {0x08, 0x04}}, normal, U""},
      {"Enter, Tab, Space the layout leaves out",
       {{0, 0x28}, {0, 0x2B}, {0, 0x2C}},
       normal,
       U"\r\t "},
      {"a control character of the layout", {{0, 0x2A}}, normal, U"\b"},
      // Dead keys.
      {"dead key, Space", {{0, 0x2F}, {0, 0x2C}}, normal, U"^"},
      {"dead key with Shift, Space", {{0x02, 0x2F}, {0, 0x2C}}, normal, U"¨"},
      {"dead key, another key", {{0, 0x2F}, {0, 0x04}}, normal, U"a"},
      {"dead key at the end", {{0, 0x2F}}, normal, U""},
      {"dead key, dead key, Space", {{0, 0x2F}, {0x02, 0x2F}, {0, 0x2C}}, normal, U"¨"},
      {"no key between dead key and Space", {{0, 0x2F}, {0, 0}, {0, 0x2C}}, normal, U"^"},
      {"dead key, Ctrl+Space", {{0, 0x2F}, {0x01, 0x2C}, {0, 0x04}}, normal, U"a"},
      // Caps Lock turns letters of letter keys only, and not with AltGr.
      {"Caps Lock, letters",
       {{0, 0x04}, {0x02, 0x04}, {0, 0x33}, {0x02, 0x33}, {0, 0x0C}, {0, 0x34}},
       capsLock,
       U"AaÖöİI"},
      {"Caps Lock, AltGr", {{0x40, 0x04}, {0x42, 0x04}}, capsLock, U"æÆ"},
      {"Caps Lock, no letter keys",
       {{0, 0x1E}, {0x02, 0x1E}, {0, 0x1F}, {0x02, 0x1F}, {0, 0x35}},
       capsLock,
       U"&1é2`"},
      {"Caps Lock, dead key", {{0, 0x2F}, {0, 0x2C}}, capsLock, U"^"},
      // Right Alt read as plain Alt: the key's own character, Shift kept.
      {"plain Alt", {{0x40, 0x14}, {0x42, 0x05}, {0x40, 0x2F}, {0, 0x2C}}, plainAlt, U"qB^"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(TypeOnKeyboard(c.presses, layout, c.conditions)), Utf8(c.typed)) << c.what;
}

TEST(KeyName, NamesAKeyAsItsCapShowsIt) {
  const KeyboardLayout layout = SmallKeyboard();
  const struct {
    std::uint8_t usage;
    std::string name;
  } cases[] = {
      {0x04, "A"},
      {0x1E, "&"},
      {0x1F, "é"},  // an accented letter over a digit, as
                    // its cap shows it
      {0x2F, "^"},
      {0x36, "<"},
      {0x33, "Ö"},
      {0x0C, "İ"},
      {0x34, "I"},  // the Turkish dotless i, whose cap shows 'I'
      {0x2C, "Space"},
      {0x28, "Enter"},
      {0x2B, "Tab"},
      {0x64, "key 0x64"},
      {0x65, "key 0x65"},
      {0x2A, "key 0x2A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyName(c.usage, layout), c.name) << static_cast<int>(c.usage);
}

// Keyboards of the system's data.
class RealKeyboard : public ::testing::TestWithParam<const char*> {};

// A table made for a keyboard types, on that keyboard, every character it has a key for as
// itself, alone and all in one swipe, dead keys included.
TEST_P(RealKeyboard, ItsOwnTableTypesEachCharacterBackAsItself) {
  std::string error;
  const std::optional<KeyboardLayout> layout = SystemKeyboard(GetParam(), error);
  if (!layout)
    GTEST_SKIP() << error;
  const KeyMapTable table = KeyTableForLayout(*layout);
  const std::u32string text = TypableText(table);
  // Every keyboard here types the Latin letters and the digits.
  for (const char32_t c : std::u32string(U"azAZ09 "))
    EXPECT_NE(text.find(c), std::u32string::npos) << Utf8(std::u32string(1, c));
  for (const char32_t c : text) {
    const std::u32string one(1, c);
    EXPECT_EQ(Utf8(TypeOnKeyboard(KeyPressesFor(one, table), *layout)), Utf8(one));
  }
  const std::u32string typed = TypeOnKeyboard(KeyPressesFor(text, table), *layout);
  EXPECT_EQ(Utf8(typed), Utf8(text));
}

std::string TestNameOf(const ::testing::TestParamInfo<const char*>& keyboard) {
  std::string name;
  for (const char* c = keyboard.param; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Typing, RealKeyboard, ::testing::Values("fr", "de", "jp", "ch(fr)"),
                         TestNameOf);

TEST(TypingOnRealKeyboards, AUsTableOnAFrenchKeyboardTypesOtherCharacters) {
  std::string error;
  const std::optional<KeyboardLayout> french = SystemKeyboard("fr", error);
  if (!french)
    GTEST_SKIP() << error;
  const KeyMapTable us = BuiltInEnglishKeyTable();
  const std::u32string expected = U"qwm1";
  const std::u32string arrived = TypeOnKeyboard(KeyPressesFor(expected, us), *french);
  EXPECT_EQ(Utf8(arrived), "az,&");
}

TEST(TypingOnRealKeyboards, CapsLockTurnsLettersOnly) {
  std::string error;
  const std::optional<KeyboardLayout> german = SystemKeyboard("de", error);
  if (!german)
    GTEST_SKIP() << error;
  const KeyMapTable table = KeyTableForLayout(*german);
  const std::u32string text = TypableText(table);
  std::u32string turned = text;
  for (char32_t& c : turned) {
    if (c >= U'a' && c <= U'z')
      c -= 0x20;
    else if (c >= U'A' && c <= U'Z')
      c += 0x20;
  }
  EXPECT_EQ(Utf8(TypeOnKeyboard(KeyPressesFor(text, table), *german, {.capsLock = true})),
            Utf8(turned));
  // The German letter keys beyond ASCII turn too.
  EXPECT_EQ(Utf8(TypeOnKeyboard(std::vector<KeyPress>{{0, 0x2F}, {0x02, 0x2F}}, *german,
                                {.capsLock = true})),
            "Üü");

  const std::u32string expected = U"Zug 1";
  const std::u32string arrived =
      TypeOnKeyboard(KeyPressesFor(expected, table), *german, {.capsLock = true});
  EXPECT_EQ(Utf8(arrived), "zUG 1");
}

TEST(TypingOnRealKeyboards, AltGrThatArrivesAsAltTypesTheKeyWithoutIt) {
  std::string error;
  const std::optional<KeyboardLayout> german = SystemKeyboard("de", error);
  if (!german)
    GTEST_SKIP() << error;
  const KeyMapTable table = KeyTableForLayout(*german);
  const std::u32string expected = U"a@b{";
  const std::u32string arrived =
      TypeOnKeyboard(KeyPressesFor(expected, table), *german, {.altGrArrives = false});
  EXPECT_EQ(Utf8(arrived), "aqb7");
}

TEST(TypingOnRealKeyboards, DeadKeysTypeTheirAccentOnlyWhenFollowedBySpace) {
  std::string error;
  const std::optional<KeyboardLayout> german = SystemKeyboard("de", error);
  if (!german)
    GTEST_SKIP() << error;
  KeyMapTable table = KeyTableForLayout(*german);
  // '^' and '`' are dead keys on a German keyboard, and their entries say so.
  ASSERT_EQ(table[2 * '^'], 16);
  ASSERT_EQ(table[2 * '`'], 17);
  EXPECT_EQ(Utf8(TypeOnKeyboard(KeyPressesFor(U"a^`b", table), *german)), "a^`b");

  // Without the dead-key mark the reader presses only the key, and the accent never comes.
  table[2 * '^'] = 0;
  const std::u32string expected = U"a^b";
  const std::u32string arrived = TypeOnKeyboard(KeyPressesFor(expected, table), *german);
  EXPECT_EQ(Utf8(arrived), "ab");
}

}  // namespace
}  // namespace krv
