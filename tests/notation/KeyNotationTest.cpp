// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "notation/KeyNotation.h"
#include "notation/NumberText.h"
#include "notation/TextLines.h"

namespace krv {
namespace {

std::string ToReader(std::string_view display) {
  std::string out = "stale";
  DisplayToReaderText(display, out);
  return out;
}
std::string ToDisplay(std::string_view reader) {
  std::string out = "stale";
  ReaderToDisplayText(reader, out);
  return out;
}

TEST(KeyNotationTest, OnlyAWholeTokenConvertsAndBothWaysAreInverse) {
  struct Case {
    std::string display;
    std::string reader;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"<CR>", "\r\n"},
           Case{"<SP>", " "},
           Case{"<cr>", "<cr>"},  // not a token: letter case counts
           Case{"<Sp>", "<Sp>"},
           Case{"abc-12;?", "abc-12;?"},
           // Tokens among other characters and hex tokens reach the reader as typed.
           Case{"END<CR>", "END<CR>"},
           Case{"A<SP>B", "A<SP>B"},
           Case{"<0x1B>", "<0x1B>"},
           Case{"<CR><CR>", "<CR><CR>"},
       }) {
    EXPECT_EQ(ToReader(c.display), c.reader) << c.display;
    EXPECT_EQ(ToDisplay(c.reader), c.display) << c.display;
  }
  // Reader texts with line breaks or blanks among other characters are shown unchanged.
  EXPECT_EQ(ToDisplay("A\r\nB"), "A\r\nB");
  EXPECT_EQ(ToDisplay("  "), "  ");
  EXPECT_EQ(ToDisplay("\r"), "\r");
}

TEST(NumberTextTest, ByteNumbersRoundHalfToEvenAndStayInRange) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> value;
  };
  for (const Case& c : {Case{"76", 76},
                        Case{" 12 ", 12},
                        Case{"7.5", 8},
                        Case{"2.5", 2},
                        Case{"0", 0},
                        Case{"255", 255},
                        Case{"255.4", 255},
                        Case{"076", 76},
                        Case{"+5", 5},
                        Case{"1e2", 100},
                        Case{"-0.4", 0},
                        Case{"256", std::nullopt},
                        Case{"255.5", std::nullopt},
                        Case{"-1", std::nullopt},
                        Case{"abc", std::nullopt},
                        Case{"", std::nullopt},
                        Case{"  ", std::nullopt},
                        Case{"12a", std::nullopt},
                        Case{"1 2", std::nullopt},
                        Case{"inf", std::nullopt},
                        Case{"1e999", std::nullopt}}) {
    EXPECT_EQ(ReadByteNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(NumberTextTest, LeadingNumbersAreReadLeniently) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  for (const Case& c :
       {Case{"2", 2}, Case{" 4", 4}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"-1", -1},
        Case{"letters", 0}, Case{"", 0}, Case{"12abc", 12}, Case{"1, 4", 1}, Case{".5", 0},
        Case{"1.5e1", 15}, Case{"1e", 1}, Case{"99999999999", std::nullopt}}) {
    EXPECT_EQ(ReadLeadingNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

// No value in a settings or layout file can hold a line break, so every CR LF, lone LF and lone
// CR ends a line, mixed in one file as editors and tools leave them.
TEST(TextLinesTest, LinesEndAtCrLfALoneLfOrALoneCr) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  for (const Case& c : {
           Case{"a\r\nb\rc\nd\r\n\r\ne", {"a", "b", "c", "d", "", "e"}},
           Case{"PP:x\nPS:<CR>\r\nTK1P:\r\n", {"PP:x", "PS:<CR>", "TK1P:"}},
           Case{"a\nb\rc\n", {"a", "b", "c"}},
           Case{"a\n\rb", {"a", "", "b"}},  // LF then CR: two endings, not one
           Case{"a\r\r\nb", {"a", "", "b"}},
           Case{"\n\n", {"", ""}},
           // An ending at the very end of the file starts no further line, whichever it is.
           Case{"x\r\n", {"x"}},
           Case{"x\n", {"x"}},
           Case{"x\r", {"x"}},
           Case{"x\r\n\r\n", {"x", ""}},
           Case{"", {}},
       }) {
    const std::string text = c.text;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    std::vector<std::string> lines;
    for (const auto line : SplitLines(bytes)) lines.emplace_back(line.begin(), line.end());
    EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(text);
  }
}

TEST(TextLinesTest, AFileWithoutAnyCrEndsItsLinesAtLf) {
  const std::string text = "a\nb\n\nc";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::vector<std::string> lines;
  for (const auto line : SplitLines(bytes)) lines.emplace_back(line.begin(), line.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
}

}  // namespace
}  // namespace krv
