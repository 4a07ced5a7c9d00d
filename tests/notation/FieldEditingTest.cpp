// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "notation/FieldEditing.h"

namespace krv {
namespace {

// 31 characters, each telling its own position.
const std::u16string kFull = u"0123456789abcdefghijklmnopqrstu";

TEST(FieldEditingTest, OnlyEnterAndSpaceHaveATokenOfTheirOwn) {
  EXPECT_EQ(KeyNotationToken(13), u"<CR>");
  EXPECT_EQ(KeyNotationToken(32), u"<SP>");
  const int others[] = {0, 9, 10, 'A', 'z', '0', '<', 127, 160, -1};
  for (const int other : others) {
    EXPECT_FALSE(KeyNotationToken(other).has_value()) << other;
  }
}

TEST(FieldEditingTest, HexTokensHaveTwoUpperCaseDigits) {
  EXPECT_EQ(HexToken(0), u"<0x00>");
  EXPECT_EQ(HexToken(10), u"<0x0A>");
  EXPECT_EQ(HexToken(13), u"<0x0D>");
  EXPECT_EQ(HexToken(27), u"<0x1B>");
  EXPECT_EQ(HexToken(31), u"<0x1F>");
  std::set<std::u16string> tokens;
  // All 32 codes below the blank are tried. A set drops duplicates, so 32 entries at the end mean
  // that no two codes share a token.
  for (int code = 0; code < 32; ++code) {
    const std::u16string token = HexToken(code);
    EXPECT_EQ(token.size(), 6u) << code;
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 32u);
}

struct InsertCase {
  const char* description;
  std::u16string text;
  std::size_t caret;
  std::u16string token;
  std::u16string expectedText;
  std::size_t expectedCaret;
};

// The token goes in first, then the text is cut to 31 characters. If the token itself would cross
// that limit, text and caret both stay as they were: at caret 28 a four-character token would end
// at 32, so nothing changes, while at caret 25 a hex token ends at exactly 31 and fits.
TEST(FieldEditingTest, TokenGoesInAtTheCaretAndTheTextIsCutAtItsEndButNeverTheToken) {
  const std::u16string hex = HexToken(13);
  const std::u16string twentySix = kFull.substr(0, 26);
  // 31 characters in all. With a four-character token in front, the CR lands at index 30 and the
  // LF at 31, so a plain cut at 31 would leave a lone CR. The expected text therefore drops both
  // and has 30 characters.
  const std::u16string breakAtTheCut = std::u16string(26, u'x') + u"\r\nabc";
  const InsertCase cases[] = {
      {"Enter in an empty field", u"", 0, u"<CR>", u"<CR>", 4},
      {"Space in an empty field", u"", 0, u"<SP>", u"<SP>", 4},
      {"Space at the start", u"abc", 0, u"<SP>", u"<SP>abc", 4},
      {"Enter in the middle", u"abc", 1, u"<CR>", u"a<CR>bc", 5},
      {"Enter at the end", u"abc", 3, u"<CR>", u"abc<CR>", 7},
      {"a caret past the end counts as the end", u"abc", 9, u"<CR>", u"abc<CR>", 7},
      {"full, caret at the start: the last four go", kFull, 0, u"<CR>",
       u"<CR>" + kFull.substr(0, 27), 4},
      {"full, caret in the middle", kFull, 10, u"<SP>",
       kFull.substr(0, 10) + u"<SP>" + kFull.substr(10, 17), 14},
      {"full, caret at the end: unchanged", kFull, 31, u"<CR>", kFull, 31},
      {"one short of full, caret at the end: no half token, unchanged", kFull.substr(0, 29), 29,
       u"<CR>", kFull.substr(0, 29), 29},
      {"two short of full, one character behind the caret: the token would be cut, unchanged",
       kFull.substr(0, 29), 28, u"<CR>", kFull.substr(0, 29), 28},
      {"hex token in an empty box", u"", 0, hex, u"<0x0D>", 6},
      {"a second hex token behind the first", u"<0x0D>", 6, hex, u"<0x0D><0x0D>", 12},
      {"26 characters, caret at the end: unchanged", twentySix, 26, hex, twentySix, 26},
      {"25 characters, caret at the end: the hex token just fits", kFull.substr(0, 25), 25, hex,
       kFull.substr(0, 25) + hex, 31},
      {"26 characters, caret at the start", twentySix, 0, hex, hex + twentySix.substr(0, 25), 6},
      {"a line break at the cut goes whole", breakAtTheCut, 0, u"<SP>",
       u"<SP>" + std::u16string(26, u'x'), 4},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.description);
    const FieldEdit edit = InsertToken(c.text, c.caret, c.token);
    EXPECT_EQ(edit.text, c.expectedText);
    EXPECT_EQ(edit.caret, c.expectedCaret);
    EXPECT_LE(edit.text.size(), kFieldTextMaxLength);
  }
}

// editEnd is the position just behind what the edit added. The expected range is half-open, from
// the first character to drop up to, but not including, "to"; an empty range means that nothing
// has to go.
struct ExcessCase {
  const char* description;
  std::u16string text;  // after the edit
  std::size_t editEnd;
  std::size_t maxLength;
  CharacterRange expected;
};

// The number of characters over the limit is counted back from editEnd, so text behind the edit
// survives. For "ab", a paste of 40 and "cd" that is 44 - 31 = 13, and 42 - 13 gives {29, 42}. A
// bound that falls between CR and LF moves outwards: "abcx\r\ny" with limit 5 would give {5, 7},
// which becomes {4, 7}.
TEST(FieldEditingTest, ExcessIsTakenFromTheEndOfWhatTheEditAdded) {
  const std::u16string forty = kFull + u"ABCDEFGHI";
  const ExcessCase cases[] = {
      {"fits", u"abc", 3, 31, {}},
      {"exactly full", kFull, 31, 31, {}},
      {"a key typed at the start of a full field", u"#" + kFull, 1, 31, {0, 1}},
      {"a key typed in the middle",
       kFull.substr(0, 10) + u"#" + kFull.substr(10),
       11,
       31,
       {10, 11}},
      {"a paste at the end keeps what fits", u"<CR>" + forty, 44, 31, {31, 44}},
      {"a paste in the middle keeps the text behind it", u"ab" + forty + u"cd", 42, 31, {29, 42}},
      {"a whole text keeps its first characters", forty, 40, 31, {31, 40}},
      {"an edit reported past the end counts as the end", forty, 41, 31, {31, 40}},
      {"a cut starting inside a line break takes all of it", u"abcx\r\ny", 7, 5, {4, 7}},
      {"a cut ending inside a line break takes all of it", u"ab\r\ncd", 3, 5, {2, 4}},
  };
  for (const ExcessCase& c : cases) {
    SCOPED_TRACE(c.description);
    const CharacterRange drop = ExcessOfEdit(c.text, c.editEnd, c.maxLength);
    EXPECT_EQ(drop.from, c.expected.from);
    EXPECT_EQ(drop.to, c.expected.to);
  }
}

TEST(FieldEditingTest, LineBreaksAreShownAsOneAndLoneOnesAsPictures) {
  struct Case {
    std::u16string text;
    std::u16string shown;
  };
  // A CR pairs with an LF directly behind it and with nothing else. In "\r\r\n\r\n" the first CR
  // is followed by another CR, so it becomes a picture, and the two pairs after it become one
  // separator each. Both directions are checked, so each shown text must lead back to exactly its
  // own text.
  for (const Case& c : {
           Case{u"", u""},
           Case{u"<CR> A\t\x01<0x1B>", u"<CR> A\t\x01<0x1B>"},
           Case{u"A\r\nB", u"A\u2029B"},
           Case{u"A\rB", u"A\u240DB"},
           Case{u"A\nB", u"A\u240AB"},
           Case{u"\n\r", u"\u240A\u240D"},
           Case{u"\r\r\n\r\n", u"\u240D\u2029\u2029"},
       }) {
    EXPECT_EQ(ShownText(c.text), c.shown);
    EXPECT_EQ(TextOfShown(c.shown), c.text);
  }
  // Shift+Enter makes a line separator; a plain text's line feed is a line break too.
  EXPECT_EQ(TextOfShown(u"A\u2028B\nC"), u"A\r\nB\r\nC");
}

TEST(FieldEditingTest, PositionsCountALineBreakAsTwoCharacters) {
  const std::u16string shown = u"A\u2029B\u2029";  // "A\r\nB\r\n"
  // Each break is one shown character but two text characters, so the text position runs one
  // further ahead behind each break. Text positions 2 and 5 are left out because they lie inside a
  // break and have no shown position of their own; they are checked below.
  const std::pair<std::size_t, std::size_t> shownAndText[] = {
      {0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}};
  for (const auto& [shownPosition, textPosition] : shownAndText) {
    EXPECT_EQ(TextPosition(shown, shownPosition), textPosition) << shownPosition;
    EXPECT_EQ(ShownPosition(shown, textPosition), shownPosition) << textPosition;
  }
  EXPECT_EQ(ShownPosition(shown, 2), 2u) << "between CR and LF: behind the break";
  EXPECT_EQ(ShownPosition(shown, 5), 4u);
  // Positions past the end count as the end, which is 4 in the shown text and 6 in the text.
  EXPECT_EQ(ShownPosition(shown, 99), 4u);
  EXPECT_EQ(TextPosition(shown, 99), 6u);
}

}  // namespace
}  // namespace krv
