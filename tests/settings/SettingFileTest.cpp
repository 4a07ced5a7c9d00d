// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <tuple>

#include "notation/CodePage.h"
#include "settings/SettingFile.h"

namespace krv {
namespace {

// Checks the settings file in both directions: a form is written as 31 "key:value" lines in
// Windows-1252, and such bytes are read back into a form. The helpers here turn literals into file
// bytes and back, and build a form whose values would expose a lost or swapped field. Reading
// clears the text fields first and then applies lines in turn, so a stop at a bad value keeps what
// earlier lines set; an empty file is refused before that clearing. The parameterized test at the
// end runs one table of small files through these rules.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}
// Copies byte for byte without decoding, so a character written as the single byte 0xE9 is still
// one byte in the comparison.
std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Gives each field its own text, then replaces some with values that are easily damaged on the way
// through a file. The lists, read mode and language also differ from the initial form, apart from
// what a list may share with it by chance.
SettingsForm EveryFieldSet() {
  SettingsForm form;
  for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
    form.fields[i] = "v" + std::to_string(i);
  }
  form[SettingField::Track1StartSentinel] = "%";
  form[SettingField::Jis2EndSentinel] = "\u00E9";
  // The value contains a colon, so the reader must split a line at the first colon only.
  form[SettingField::PackageSuffix] = "<CR>a:b";
  // The leading blank belongs to the value and must survive.
  form[SettingField::Track2Prefix] = " lead";
  // The length is kept as text in the file; treating it as a number would lose the leading zeros.
  form[SettingField::Track1Length] = "0076";
  form.lists = {0, kNoSelection, 1, 5};
  form.readMode = 0;
  form.languageIndex = 1;
  return form;
}

TEST(SettingFileTest, WritesTheThirtyOneLinesInOrder) {
  SettingsForm form = SettingsForm::Initial();
  // Unlike the reader's record, the file can hold a list without selection, as -1.
  form[SettingList::Jis2DecodeMode] = kNoSelection;
  const std::optional<std::vector<std::uint8_t>> bytes = WriteSettingFileBytes(form);
  ASSERT_TRUE(bytes);
  // JIS2Prohibit carries two settings in one line: the digit 1 is the read mode and the 0000 after
  // it is the start code.
  EXPECT_EQ(Text(*bytes),
            "PP:\r\nPS:<CR>\r\nTK1P:\r\nTK1S:\r\nTK2P:\r\nTK2S:\r\nJIS2P:\r\nJIS2S:\r\n"
            "TK1M:2\r\nTK2M:2\r\nJIS2M:-1\r\nOO:0\r\nTK1SC:1\r\nTK1Len:76\r\nTK2SC:1\r\n"
            "TK2Len:37\r\nJIS2SC:1\r\nJIS2Len:37\r\nTK1SS:%\r\nTK1ES:?\r\nTK2SS:;\r\nTK2ES:?\r\n"
            "JIS2SS:*\r\nJIS2ES:?\r\nTK1ErrMsg:\r\nTK2ErrMsg:\r\nJIS2ErrMsg:\r\nOKPrefix:\r\n"
            "FailedPrefix:\r\nJIS2Prohibit:10000\r\nL:0\r\n");
  EXPECT_EQ(SettingFileKeys().size(), 31u);
}

TEST(SettingFileTest, EveryFieldRoundTrips) {
  const SettingsForm written = EveryFieldSet();
  const std::optional<std::vector<std::uint8_t>> bytes = WriteSettingFileBytes(written);
  ASSERT_TRUE(bytes);
  // The writer stores the sentinel box uncut; shortening to one character happens on reading.
  EXPECT_NE(Text(*bytes).find("TK1SS:%\r\nTK1ES:v14\r\n"), std::string::npos);
  EXPECT_NE(Text(*bytes).find("JIS2ES:\xE9\r\n"), std::string::npos) << "one byte, Windows-1252";
  SettingsForm read = SettingsForm::Initial();
  int unknown = 0;
  EXPECT_TRUE(ReadSettingFile(*bytes, read, [&] { ++unknown; }));
  // Sentinel boxes hold one character: "v14" comes back as "v".
  SettingsForm expected = written;
  for (const SettingField f : {SettingField::Track1EndSentinel, SettingField::Track2StartSentinel,
                               SettingField::Track2EndSentinel, SettingField::Jis2StartSentinel}) {
    expected[f] = "v";
  }
  EXPECT_EQ(read, expected);
  EXPECT_EQ(unknown, 0);
}

// The key a field or list is named by in messages is the key its value is written under.
TEST(SettingFileTest, EveryFieldAndListIsWrittenUnderItsKey) {
  const SettingsForm form = EveryFieldSet();
  // Each line follows a line break: the first one too.
  const std::string text = "\n" + codepage::ToUtf8(*WriteSettingFileBytes(form));
  for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
    const auto field = static_cast<SettingField>(i);
    // The start code has no line of its own. It follows the read mode digit, which is 0 in this
    // form, so the expected value begins with "0".
    const std::string value =
        field == SettingField::Jis2StartCode ? "0" + form[field] : form[field];
    // The line feed before the key and the carriage return after the value force a match of the
    // whole line, so a key ending in the same letters or a longer value does not pass.
    EXPECT_NE(text.find("\n" + std::string(SettingFileKey(field)) + ":" + value + "\r"),
              std::string::npos)
        << SettingFieldName(field);
  }
  for (std::size_t i = 0; i < kSettingListCount; ++i) {
    const auto list = static_cast<SettingList>(i);
    EXPECT_NE(text.find("\n" + std::string(SettingFileKey(list)) + ":" +
                        std::to_string(form[list]) + "\r"),
              std::string::npos)
        << SettingListName(list);
  }
}

TEST(SettingFileTest, TextsWithLineBreaksOrForeignCharactersAreNotWritten) {
  struct Case {
    SettingField field;
    std::string text;
    SettingFileProblem::Kind kind;
  };
  // A line break inside a value would split it on the next read: "A\r\nB" would come back as the
  // prefix "A" and a second line "B", which is skipped for lack of a colon.
  for (const Case& c :
       {Case{SettingField::Track1Prefix, "A\r\nB", SettingFileProblem::Kind::LineBreak},
        Case{SettingField::Jis2ErrorMessage, "x\n", SettingFileProblem::Kind::LineBreak},
        Case{SettingField::SucceedDelimiter, "\u3042", SettingFileProblem::Kind::NotConvertible}}) {
    SettingsForm form = SettingsForm::Initial();
    form[c.field] = c.text;
    SettingFileProblem problem{};
    // One bad field stops the whole write; the caller gets no bytes, only the field and the
    // reason.
    EXPECT_FALSE(WriteSettingFileBytes(form, &problem));
    EXPECT_EQ(problem.field, c.field);
    EXPECT_EQ(problem.kind, c.kind);
  }
  EXPECT_EQ(DescribeSettingField(SettingField::Track1Prefix), "ISO Tracks, Track 1: Prefix");
}

// One file with the result it must give. The expected form is described by its differences, so a
// case lists only what its lines set.
struct ReadCase {
  // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string file;
  bool result;
  // Lines whose key is not recognized; they are reported through the callback and do not stop the
  // read.
  int unknownKeys;
  std::function<void(SettingsForm&)> expect;  // changes from the cleared initial form
  // The test framework finds this by argument lookup and prints the name instead of the bytes of
  // the struct.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class SettingFileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST(SettingFileStopTest, NamesTheLineAndKeyWhereTheReadStopped) {
  for (const auto& [file, line, key] :
       {std::tuple{"TK1M:7\r\n", 1u, "TK1M"}, std::tuple{"PP:a\r\nx\r\nL:2\r\nPS:b\r\n", 3u, "L"},
        std::tuple{"PP:a\nJIS2Prohibit:x\n", 2u, "JIS2Prohibit"},
        std::tuple{"PP:a\nx\r\nL:2\r\n", 3u, "L"}}) {
    SCOPED_TRACE(file);
    SettingsForm form = SettingsForm::Initial();
    SettingFileStop stop;
    EXPECT_FALSE(ReadSettingFile(Bytes(file), form, {}, &stop));
    EXPECT_EQ(stop.line, line);
    EXPECT_EQ(stop.key, key);
  }
}

// What an interrupted write leaves is no settings file: applied, it would empty every field.
TEST(SettingFileStopTest, AnEmptyFileIsRefusedWholeAndChangesNothing) {
  SettingsForm form = SettingsForm::Initial();
  form[SettingField::PackagePrefix] = "typed";
  const SettingsForm before = form;
  int unknown = 0;
  // Starts with values from an earlier stop, to show that a refusal replaces them and does not
  // leave an old line and key in the message.
  SettingFileStop stop{7, "PP", "earlier"};
  EXPECT_FALSE(ReadSettingFile(
      {}, form, [&] { ++unknown; }, &stop));
  EXPECT_EQ(form, before);
  EXPECT_EQ(unknown, 0);
  EXPECT_TRUE(stop.emptyFile());
  EXPECT_EQ(stop.rule, "the file is empty");
  // A file of nothing but a line break is not empty: it is read, and empties the fields.
  EXPECT_TRUE(ReadSettingFile(Bytes("\r\n"), form, {}, &stop));
  EXPECT_EQ(form[SettingField::PackagePrefix], "");
}

TEST(SettingFileStopTest, NamesTheRuleTheValueBroke) {
  // The first three values are each one above the highest allowed. None of these files ends in a
  // line break, so a last line without one must be processed too.
  for (const auto& [file, rule] :
       {std::pair{"TK2M:3",
                  "a decode mode must be -1 (none), 0 (Disable), 1 (Required) or 2 "
                  "(Enable)"},
        std::pair{"OO:6", "an output order must be -1 (none) or 0 to 5"},
        std::pair{"L:2", "the language must be 0 (English) or 1 (Others)"},
        std::pair{"JIS2Prohibit:x",
                  "the read mode must start with a digit (0 Lock Off, 1 Lock), "
                  "followed by the start code"}}) {
    SCOPED_TRACE(file);
    SettingsForm form = SettingsForm::Initial();
    SettingFileStop stop;
    EXPECT_FALSE(ReadSettingFile(Bytes(file), form, {}, &stop));
    EXPECT_EQ(stop.line, 1u);
    EXPECT_EQ(stop.rule, rule);
  }
}

TEST_P(SettingFileReadTest, AppliesLinesInTurn) {
  const ReadCase& c = GetParam();
  SettingsForm form = SettingsForm::Initial();
  int unknown = 0;
  EXPECT_EQ(ReadSettingFile(Bytes(c.file), form, [&] { ++unknown; }), c.result);
  EXPECT_EQ(unknown, c.unknownKeys);
  SettingsForm expected = SettingsForm::Initial();
  // Text fields are emptied even when the first line stops the read, whereas lists, read mode and
  // language keep their values until a line sets them.
  for (std::string& field : expected.fields) field.clear();
  // Cases that change nothing further pass a null function, and calling an empty one would throw.
  if (c.expect)
    c.expect(expected);
  EXPECT_EQ(form, expected);
}

using SF = SettingField;
using SL = SettingList;
// Keys match exactly: "pp", " PP", "PP " and an empty key all count as unknown. List numbers are
// checked after conversion, so -2 and a number too large for the list both end the read. A
// language or read mode that breaks its rule ends it as well, before later lines are applied.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingFileReadTest,
    ::testing::Values(
        ReadCase{"EmptyValueColonInValueLeadingBlank", "PP:\r\nPS:a:b\r\nTK1P: x\r\n", true, 0,
                 [](SettingsForm& f) {
                   f[SF::PackageSuffix] = "a:b";
                   f[SF::Track1Prefix] = " x";
                 }},
        ReadCase{"UnknownKeysInTheirForms", "pp:1\r\n PP:2\r\nPP :3\r\n:4\r\nTK1P:ok\r\n", true, 4,
                 [](SettingsForm& f) { f[SF::Track1Prefix] = "ok"; }},
        ReadCase{"NoColonAndBlankLinesSkipped", "nothing here\r\n\r\nTK1P:x\r\n", true, 0,
                 [](SettingsForm& f) { f[SF::Track1Prefix] = "x"; }},
        ReadCase{"RepeatedKeyLastWinsAndSentinelCut", "TK1SS:#\r\nTK1SS:%%\r\n", true, 0,
                 [](SettingsForm& f) { f[SF::Track1StartSentinel] = "%"; }},
        ReadCase{"TextCutTo31StartCharNotCut",
                 "PP:" + std::string(40, 'p') + "\r\nTK1SC:" + std::string(40, '9') + "\r\n", true,
                 0,
                 [](SettingsForm& f) {
                   // Ordinary texts are limited to 31 characters on reading: 40 become 31.
                   f[SF::PackagePrefix] = std::string(31, 'p');
                   // The limit does not apply to the start character box, which keeps all 40
                   // digits.
                   f[SF::Track1StartCharacter] = std::string(40, '9');
                 }},
        ReadCase{"ListValues", "TK2M:-1\r\nOO:2.5\r\nTK1M: 0x\r\n", true, 0,
                 [](SettingsForm& f) {
                   f[SL::Track2DecodeMode] = kNoSelection;
                   // Halves round to the even neighbour: 2.5 becomes 2, and 3.5 in the next case
                   // becomes 4.
                   f[SL::OutputOrder] = 2;
                   // Conversion skips the leading blank and stops at the first character that is
                   // not part of the number, so " 0x" is 0.
                   f[SL::Track1DecodeMode] = 0;
                 }},
        ReadCase{"HalfRoundsToEvenAndLettersReadAsZero", "OO:3.5\r\nTK2M:letters\r\n", true, 0,
                 [](SettingsForm& f) {
                   f[SL::OutputOrder] = 4;
                   // Text with no number at its start counts as 0, which is a valid mode, so the
                   // read goes on.
                   f[SL::Track2DecodeMode] = 0;
                 }},
        ReadCase{"ListOutOfRangeEndsTheRead", "PP:a\r\nTK1M:7\r\nPS:b\r\n", false, 0,
                 [](SettingsForm& f) { f[SF::PackagePrefix] = "a"; }},
        ReadCase{"ListBelowMinusOneEndsTheRead", "OO:-2\r\n", false, 0, nullptr},
        ReadCase{"HugeListNumberEndsTheRead", "OO:99999999999999\r\n", false, 0, nullptr},
        ReadCase{"LanguageOne", "L:1\r\n", true, 0, [](SettingsForm& f) { f.languageIndex = 1; }},
        ReadCase{"LanguageTwoEndsTheRead", "L:2\r\nPP:x\r\n", false, 0, nullptr},
        ReadCase{"ReadModeDigitAlone", "JIS2Prohibit:0\r\n", true, 0,
                 [](SettingsForm& f) { f.readMode = 0; }},
        ReadCase{"ReadModeWithStartCode", "JIS2Prohibit:7AB C\r\n", true, 0,
                 [](SettingsForm& f) {
                   // Any digit other than 0 selects mode 1; here it is 7.
                   f.readMode = 1;
                   // Everything after the digit is the start code, inner blank included.
                   f[SF::Jis2StartCode] = "AB C";
                 }},
        ReadCase{"ReadModeEmptyEndsTheRead", "JIS2Prohibit:\r\n", false, 0, nullptr},
        ReadCase{"ReadModeLeadingBlankEndsTheRead", "JIS2Prohibit: 1\r\n", false, 0, nullptr},
        ReadCase{"LoneCrEndsALine", "PP:a\rPS:b", true, 0,
                 [](SettingsForm& f) {
                   f[SF::PackagePrefix] = "a";
                   f[SF::PackageSuffix] = "b";
                 }},
        // As sed leaves a CR LF file whose `.*` took one line's CR.
        ReadCase{"LoneLfEndsALineBesideCrLf", "PP:a\nPS:b\r\n", true, 0,
                 [](SettingsForm& f) {
                   f[SF::PackagePrefix] = "a";
                   f[SF::PackageSuffix] = "b";
                 }},
        ReadCase{"CrLfAndLoneCrEndLinesBesideLf", "PP:a\r\nPS:b\rTK1P:c\nTK1S:d\n", true, 0,
                 [](SettingsForm& f) {
                   f[SF::PackagePrefix] = "a";
                   f[SF::PackageSuffix] = "b";
                   f[SF::Track1Prefix] = "c";
                   f[SF::Track1Suffix] = "d";
                 }},
        // A file that lost every CR in a Linux editor is still read line by line.
        ReadCase{"LfOnlyFileEndsLinesAtLf", "PP:a\nPS:b\nTK1M:7\n", false, 0,
                 [](SettingsForm& f) {
                   // The out-of-range TK1M on the third line makes the result false, which proves
                   // that the line was read on its own and not as part of the value before it.
                   f[SF::PackagePrefix] = "a";
                   f[SF::PackageSuffix] = "b";
                 }}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return param.param.name; });

}  // namespace
}  // namespace krv
