// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/SwipeTest.h"

#include "keyboards/Typing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace krv::test {
namespace {

// Checks the text an operator reads after a test swipe: how characters are written and read back
// in the field's notation, and which lines the report gives for expected against arrived text.
// Most tests build a case with EnglishOnItsKeyboard, change the fields they are about and pass it
// to SwipeTestReport. They look for parts of lines through HasLine, so wording around those parts
// may change, and print the report with Joined when a check fails.
bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The keyboard is derived from the table itself, so the two agree and a difference comes only from
// the texts given.
SwipeTestCase EnglishOnItsKeyboard(std::u32string expected, std::u32string arrived) {
  SwipeTestCase test;
  test.expected = std::move(expected);
  test.arrived = std::move(arrived);
  test.table = BuiltInEnglishKeyTable();
  test.tableSource = "the table the last Update sent";
  test.keyboard = LayoutTypedByTable(test.table);
  test.keyboardName = "us";
  return test;
}

TEST(SwipeNotation, WhatTheOperatorTypesAsExpectedReadsTheFieldsTokens) {
  const std::u32string characters = U"%B1^\r\t\x7F \u20AC\U0001F600";
  // Enter and the space have names, while other control characters are shown by their two-digit
  // hex code; the euro sign and the emoji stay as they are.
  EXPECT_EQ(ShownCharacters(characters), "%B1^<CR><0x09><0x7F><SP>\u20AC\U0001F600");
  EXPECT_EQ(CharactersOfShown(U"%B1^<CR><0x09><0x7F><SP>\u20AC"), U"%B1^\r\t\x7F \u20AC");
  // Anything that is no whole token is itself.
  EXPECT_EQ(CharactersOfShown(U"<CR<0xG1><0x1><0x41>>"), U"<CR<0xG1><0x1>A>");
}

TEST(SwipeReport, SaysWhatArrivedAndThatItMatchedOrWhyNot) {
  const std::vector<std::string> same = SwipeTestReport(EnglishOnItsKeyboard(U";12?\r", U";12?\r"));
  EXPECT_EQ(same.front(), "Arrived: ;12?<CR>");
  EXPECT_TRUE(HasLine(same,
                      "Every character arrived as expected (the table the last Update "
                      "sent, this computer's keyboard \"us\")."))
      << Joined(same);

  SwipeTestCase known = EnglishOnItsKeyboard(U"1\u20AC2", U"12");
  // The euro sign is the one lost character, and naming it here makes the report point back to the
  // layout check as the cause.
  known.knownUntypable = {"\u20AC"};
  const std::vector<std::string> missing = SwipeTestReport(known);
  EXPECT_TRUE(HasLine(missing, "1 character did not arrive as expected")) << Joined(missing);
  EXPECT_TRUE(HasLine(missing, "(the layout check named it when the table was sent)"))
      << Joined(missing);
}

TEST(SwipeReport, ARunOfUnexpectedCharactersIsOneLine) {
  const std::vector<std::string> lines = SwipeTestReport(EnglishOnItsKeyboard(U";12?", U"ABC;12?"));
  EXPECT_TRUE(HasLine(lines, "'ABC' arrived where nothing was expected")) << Joined(lines);
  // HasLine would still pass if further lines named A, B and C singly, so the lines are counted
  // too.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("arrived where") != l.npos; }),
            1);
}

TEST(SwipeReport, TheWholeLayoutTestComparesOnlyTheStartOfWhatArrived) {
  struct Case {
    std::u32string expected, arrived;
    const char* says;
  };
  // What follows the expected start is the card's own data and must not add to the count. In
  // "abXcd;12?" only the X counts, and in "abd;1234?" only the missing c. With nothing arrived,
  // all four characters are missing.
  const Case cases[] = {
      {U"!\"#ab", U"!\"#aB;1234?\r", "1 character did not arrive"},
      {U"abcd", U"abd;1234?\r", "1 character did not arrive"},
      {U"abcd", U"abXcd;12?", "1 character did not arrive"},
      {U"abcd", U"abcd;1234?\r", "Every character arrived as expected"},
      {U"abcd", U"", "4 characters did not arrive"},
  };
  for (const Case& c : cases) {
    SwipeTestCase test = EnglishOnItsKeyboard(c.expected, c.arrived);
    test.expectedIsStart = true;
    const std::vector<std::string> lines = SwipeTestReport(test);
    EXPECT_TRUE(HasLine(lines, c.says)) << Joined(lines);
    // Differences quote their character, so a line about the card's leading semicolon would
    // contain this pair.
    EXPECT_FALSE(HasLine(lines, "';")) << "the card's own characters are not compared\n"
                                       << Joined(lines);
  }
}

TEST(SwipeReport, APasteThatDiffersEverywhereListsAHundredLines) {
  const std::vector<std::string> lines = SwipeTestReport(
      EnglishOnItsKeyboard(std::u32string(100000, U'a'), std::u32string(100000, U'b')));
  // The count covers all 100000 differences although the list is cut short. Only one line is
  // printed on failure, to keep the output small.
  EXPECT_TRUE(HasLine(lines, "100000 characters did not arrive as expected")) << lines[2];
  EXPECT_EQ(lines.back(), "... and more: the rest is not listed.");
  // Leaves room for a hundred differences and four lines around them.
  EXPECT_LE(lines.size(), 104u);
}

TEST(SwipeReport, WithoutThisKeyboardTheDifferencesAreShownWithoutCauses) {
  SwipeTestCase test = EnglishOnItsKeyboard(U"ab", U"aX");
  // Without a keyboard the report still lines up the two texts, but has nothing to explain a
  // difference with.
  test.keyboard.reset();
  test.keyboardProblem = "no keyboard data";
  const std::vector<std::string> lines = SwipeTestReport(test);
  EXPECT_TRUE(HasLine(lines, "could not be read (no keyboard data)")) << Joined(lines);
  EXPECT_TRUE(HasLine(lines, "'b' arrived as 'X'")) << Joined(lines);
}

TEST(SwipeReport, NothingExpectedAsksForTheCardsText) {
  const std::vector<std::string> lines = SwipeTestReport(EnglishOnItsKeyboard(U"", U"x"));
  // Exactly two lines, so the x that arrived is not listed as an unexpected character.
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_TRUE(HasLine(lines, "type or paste what the test card holds")) << Joined(lines);
}

}  // namespace
}  // namespace krv::test
