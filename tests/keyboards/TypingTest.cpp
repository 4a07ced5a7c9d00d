// SPDX-License-Identifier: GPL-3.0-or-later
// What a reader types through its table, what a computer makes of it, and how a swipe that arrived
// wrong is explained to the operator.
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

std::vector<std::string> Explanations(const std::vector<SwipeDifference>& differences) {
  std::vector<std::string> lines;
  for (const SwipeDifference& d : differences) lines.push_back(d.explanation);
  return lines;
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

// The same swipe explained on the small keyboard, with a table right for it and one with the
// faults an operator meets.
TEST(ExplainSwipe, SaysWhyACharacterDidNotArriveAsExpected) {
  const KeyboardLayout layout = SmallKeyboard();
  const KeyMapTable right = KeyTableForLayout(layout);
  KeyMapTable faulty = right;
  SetEntry(faulty, U'^', 0, 0x2F);   // a dead key not marked dead
  SetEntry(faulty, U'`', 16, 0x35);  // marked dead on a key that is not
  SetEntry(faulty, U'~', 17, 0x2F);  // dead, but another accent here
  SetEntry(faulty, U'x', 3, 0x1B);   // no modifier of the reader's
  SetEntry(faulty, U'2', 0, 0x1F);   // made for a keyboard with the digits plain
  SetEntry(faulty, U'$', 0, 0x64);   // a key this keyboard lacks
  const struct {
    std::u32string expected;
    std::u32string arrived;
    const KeyMapTable& table;
    std::vector<std::string> explanations;
  } cases[] = {
      {U"€", U"", right, {"'€' has no key in the table sent: the reader cannot type it"}},
      {U"a^b",
       U"ab",
       faulty,
       {"'^' is a dead key on this keyboard: the reader was not told to follow it with Space"}},
      // A computer that composes makes one character of the dead key and the next one.
      {U"^a",
       U"â",
       faulty,
       {"'^' is a dead key on this keyboard: the reader was not told to follow it with Space",
        "'a' arrived as 'â' after '^', a dead key on this keyboard that the reader was not told to "
        "follow with Space"}},
      {U"^b",
       U"",
       faulty,
       {"'^' is a dead key on this keyboard: the reader was not told to follow it with Space",
        "'b' did not arrive after '^', a dead key on this keyboard that the reader was not told "
        "to follow with Space"}},
      {U"`a",
       U"` a",
       faulty,
       {"'<SP>' arrived after '`', which was sent as ` then Space: that key is not a dead key on "
        "this keyboard, so the Space came out as well"}},
      {U"~",
       U"¨",
       faulty,
       {"'~' was sent as Shift+^ then Space; this keyboard types '¨' there: the table was made for "
        "another keyboard"}},
      {U"x",
       U"",
       faulty,
       {"'x' has the modifier 3 in the table sent, none of 0, 1, 6, 7 and 16 more for a dead key: "
        "what the reader types for it is its own"}},
      {U"2",
       U"é",
       faulty,
       {"'2' was sent as é; this keyboard types 'é' there: the table was made for another "
        "keyboard"}},
      {U"$",
       U"",
       faulty,
       {"'$' was sent as key 0x64; this keyboard types nothing there: the table was made for "
        "another keyboard"}},
      {U"@",
       U"q",
       right,
       {"'@' was sent as AltGr+Q; this computer typed 'q': AltGr did not arrive as AltGr"}},
      {U"}",
       U"B",
       right,
       {"'}' was sent as Shift+AltGr+B; this computer typed 'B': AltGr did not arrive as AltGr"}},
      {U"@", U"x", right, {"'@' was sent as AltGr+Q, which types '@' here, but 'x' arrived"}},
      {U"aB",
       U"Ab",
       right,
       {"'a' arrived as 'A': letters arrive in the wrong case: Caps Lock is on",
        "'B' arrived as 'b': letters arrive in the wrong case: Caps Lock is on"}},
      // The digit key's Shift is no upper case: Caps Lock does not explain it.
      {U"&", U"1", right, {"'&' was sent as &, which types '&' here, but '1' arrived"}},
      {U"a", U"", right, {"'a' did not arrive"}},
      {U"a", U"ab", right, {"'b' arrived where nothing was expected"}},
      {U"a\r", U"a", right, {"'<CR>' did not arrive"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Explanations(ExplainSwipe(c.expected, c.arrived, c.table, layout)), c.explanations)
        << Utf8(c.expected) << " / " << Utf8(c.arrived);
  }
}

// What arrived is typed as the faulty table makes the reader type it, as the computer types it.
TEST(ExplainSwipe, ExplainsWhatTheSimulatedReaderTypes) {
  const KeyboardLayout layout = SmallKeyboard();
  KeyMapTable table = KeyTableForLayout(layout);
  SetEntry(table, U'^', 0, 0x2F);
  const std::u32string expected = U"a^a@";
  const std::u32string arrived =
      TypeOnKeyboard(KeyPressesFor(expected, table), layout, {.altGrArrives = false});
  EXPECT_EQ(Utf8(arrived), "aaq");
  EXPECT_EQ(ExplainSwipe(expected, arrived, table, layout),
            (std::vector<SwipeDifference>{
                {1, U'^', 0,
                 "'^' is a dead key on this keyboard: the reader was not told to follow it with "
                 "Space"},
                {3, U'@', U'q',
                 "'@' was sent as AltGr+Q; this computer typed 'q': AltGr did not arrive as "
                 "AltGr"},
            }));
}

TEST(ExplainSwipe, LinesUpKeptChangedMissingAndExtraCharacters) {
  const KeyboardLayout layout = SmallKeyboard();
  const KeyMapTable table = KeyTableForLayout(layout);
  struct Difference {
    std::size_t position;
    char32_t expected;
    char32_t arrived;
    bool operator==(const Difference&) const = default;
  };
  const struct {
    std::u32string expected;
    std::u32string arrived;
    std::vector<Difference> differences;
  } cases[] = {
      {U"", U"", {}},
      {U"abc", U"abc", {}},
      {U"", U"ab", {{0, 0, U'a'}, {0, 0, U'b'}}},
      {U"ab", U"", {{0, U'a', 0}, {1, U'b', 0}}},
      {U"abcd", U"abd", {{2, U'c', 0}}},
      {U"abd", U"abxd", {{2, 0, U'x'}}},
      {U"abcd", U"axcd", {{1, U'b', U'x'}}},
      // A missing and an extra character rather than two changes: 'c' is kept.
      {U"abcd", U"acxd", {{1, U'b', 0}, {3, 0, U'x'}}},
      {U"abcdef", U"bcdefg", {{0, U'a', 0}, {6, 0, U'g'}}},
      {U"aab", U"ab", {{1, U'a', 0}}},
      {U"ab", U"abb", {{2, 0, U'b'}}},
      {U"a\U0001F600b", U"ab", {{1, U'\U0001F600', 0}}},
      {U"ab", U"a\U0001F600b", {{1, 0, U'\U0001F600'}}},
  };
  for (const auto& c : cases) {
    std::vector<Difference> found;
    for (const SwipeDifference& d : ExplainSwipe(c.expected, c.arrived, table, layout))
      found.push_back({d.position, d.expected, d.arrived});
    EXPECT_EQ(found, c.differences) << Utf8(c.expected) << " / " << Utf8(c.arrived);
  }
}

// Characters no key types, and some no text should hold, are named as the window names them and
// never break the explanation's line.
TEST(ExplainSwipe, NamesEveryCharacterOnOneLine) {
  const KeyboardLayout layout = SmallKeyboard();
  KeyMapTable table = KeyTableForLayout(layout);
  SetEntry(table, U'é', 0, 0x1F);  // bytes past the table's 128 entries are no key
  const struct {
    char32_t character;
    std::string shown;
  } cases[] = {
      {U'\0', "<0x00>"},
      {U'\t', "<0x09>"},
      {U'\n', "<0x0A>"},
      {U'\r', "<CR>"},
      {U' ', "<SP>"},
      {0x7F, "<0x7F>"},
      {0x85, "<0x85>"},
      {U'é', "é"},
      {U'€', "€"},
      {0x2028, "<U+2028>"},
      {0xD800, "<U+D800>"},
      {U'\U0001F600', "\U0001F600"},
      {0x110000, "<U+110000>"},
      {0xFFFFFFFF, "<U+FFFFFFFF>"},
  };
  KeyMapTable none{};
  for (const auto& c : cases) {
    const std::u32string text(1, c.character);
    const std::vector<SwipeDifference> missing = ExplainSwipe(text, U"", none, layout);
    ASSERT_EQ(missing.size(), 1u) << c.shown;
    EXPECT_EQ(missing[0].explanation,
              "'" + c.shown + "' has no key in the table sent: the reader cannot type it");
    const std::vector<SwipeDifference> extra = ExplainSwipe(U"", text, table, layout);
    ASSERT_EQ(extra.size(), 1u) << c.shown;
    EXPECT_EQ(extra[0].explanation, "'" + c.shown + "' arrived where nothing was expected");
  }
  // The table's bytes past its 128 entries make no key of 'é'.
  EXPECT_EQ(
      Explanations(ExplainSwipe(U"é", U"", table, layout)),
      std::vector<std::string>{"'é' has no key in the table sent: the reader cannot type it"});
}

// A swipe is a few hundred characters; a longer text is still answered at once. Within the bound
// the alignment finds the one character lost in the middle; past it the texts are compared
// position by position and everything after the lost character differs.
TEST(ExplainSwipe, LongTextsAreAlignedOnlyWithinABound) {
  const KeyboardLayout layout = SmallKeyboard();
  const KeyMapTable table = KeyTableForLayout(layout);
  for (const std::size_t length : {std::size_t{900}, std::size_t{10'000}}) {
    SCOPED_TRACE(length);
    std::u32string expected;
    for (std::size_t k = 0; k < length; ++k) expected += U"aq&"[k % 3];
    // Different at both ends, so that no common start or end can be set aside.
    std::u32string arrived = expected;
    arrived.front() = U'1';
    arrived.back() = U'1';
    const std::size_t lost = length / 2;
    arrived.erase(lost, 1);
    // The shorter text lies just inside the bound, the longer far outside it.
    ASSERT_GT(length * length, kMaxAlignedCells / 2);

    const std::vector<SwipeDifference> differences = ExplainSwipe(expected, arrived, table, layout);
    ASSERT_GE(differences.size(), 3u);
    EXPECT_EQ(differences.front().position, 0u);
    EXPECT_EQ(differences.front().arrived, U'1');
    EXPECT_EQ(differences[1].position, lost);
    if (length * length < kMaxAlignedCells) {
      ASSERT_EQ(differences.size(), 3u);
      EXPECT_EQ(differences[1].arrived, 0u);
      EXPECT_EQ(differences[2].position, length - 1);
      EXPECT_EQ(differences[2].arrived, U'1');
    } else {
      // Every position from the lost one on is a change, and the last expected one is missing.
      EXPECT_EQ(differences.size(), 1 + (length - 1 - lost) + 1);
      EXPECT_EQ(differences[1].arrived, expected[lost + 1]);
      EXPECT_EQ(differences.back().position, length - 1);
      EXPECT_EQ(differences.back().arrived, 0u);
    }
  }
  // A long swipe that lost one character only is told exactly that, however long it is.
  const std::u32string expected(100'000, U'a');
  const std::u32string arrived(99'999, U'a');
  EXPECT_EQ(ExplainSwipe(expected, arrived, table, layout).size(), 1u);
  EXPECT_TRUE(ExplainSwipe(expected, expected, table, layout).empty());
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
  EXPECT_TRUE(ExplainSwipe(text, typed, table, *layout).empty());
}

std::string TestNameOf(const ::testing::TestParamInfo<const char*>& keyboard) {
  std::string name;
  for (const char* c = keyboard.param; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Typing, RealKeyboard, ::testing::Values("fr", "de", "jp", "ch(fr)"),
                         TestNameOf);

TEST(TypingOnRealKeyboards, AUsTableOnAFrenchKeyboardIsMadeForAnotherKeyboard) {
  std::string error;
  const std::optional<KeyboardLayout> french = SystemKeyboard("fr", error);
  if (!french)
    GTEST_SKIP() << error;
  const KeyMapTable us = BuiltInEnglishKeyTable();
  const std::u32string expected = U"qwm1";
  const std::u32string arrived = TypeOnKeyboard(KeyPressesFor(expected, us), *french);
  EXPECT_EQ(Utf8(arrived), "az,&");
  const std::vector<SwipeDifference> differences = ExplainSwipe(expected, arrived, us, *french);
  ASSERT_EQ(differences.size(), 4u);
  EXPECT_EQ(differences[0],
            (SwipeDifference{0, U'q', U'a',
                             "'q' was sent as A; this keyboard types 'a' there: the table was "
                             "made for another keyboard"}));
  for (const SwipeDifference& d : differences)
    EXPECT_TRUE(d.explanation.ends_with("the table was made for another keyboard"))
        << d.explanation;
}

TEST(TypingOnRealKeyboards, CapsLockTurnsLettersOnlyAndIsNamed) {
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
  EXPECT_EQ(Explanations(ExplainSwipe(expected, arrived, table, *german)),
            (std::vector<std::string>{
                "'Z' arrived as 'z': letters arrive in the wrong case: Caps Lock is on",
                "'u' arrived as 'U': letters arrive in the wrong case: Caps Lock is on",
                "'g' arrived as 'G': letters arrive in the wrong case: Caps Lock is on",
            }));
}

TEST(TypingOnRealKeyboards, AltGrThatArrivesAsAltIsNamed) {
  std::string error;
  const std::optional<KeyboardLayout> german = SystemKeyboard("de", error);
  if (!german)
    GTEST_SKIP() << error;
  const KeyMapTable table = KeyTableForLayout(*german);
  const std::u32string expected = U"a@b{";
  const std::u32string arrived =
      TypeOnKeyboard(KeyPressesFor(expected, table), *german, {.altGrArrives = false});
  EXPECT_EQ(Utf8(arrived), "aqb7");
  EXPECT_EQ(Explanations(ExplainSwipe(expected, arrived, table, *german)),
            (std::vector<std::string>{
                "'@' was sent as AltGr+Q; this computer typed 'q': AltGr did not arrive as AltGr",
                "'{' was sent as AltGr+7; this computer typed '7': AltGr did not arrive as AltGr",
            }));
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
  EXPECT_EQ(Explanations(ExplainSwipe(expected, arrived, table, *german)),
            std::vector<std::string>{
                "'^' is a dead key on this keyboard: the reader was not told to follow it with "
                "Space"});
}

}  // namespace
}  // namespace krv
