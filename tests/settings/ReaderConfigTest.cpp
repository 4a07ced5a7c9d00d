// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "settings/ReaderConfig.h"
#include "settings/SettingFile.h"
#include "tests/settings/ReaderFixture.h"

namespace krv {
namespace {

using ReaderConfigTest = test::ReaderFixture;

// Checks the 16-byte record that holds the reader's lists, sentinels and numbers, in both
// directions. On the way out, a form is turned into the record and sent as one feature report,
// with the record starting at byte 3. On the way back, the simulated reader's record is read and
// shown in a form. The tests share the fixture's connected reader and its call log, so those that
// loop over cases clear the log or reopen the reader between rounds. Refusals are checked as
// closely as successes: a value that does not convert must leave the log empty.
TEST_F(ReaderConfigTest, InitialValuesGiveTheKnownRecordWithZerosAfterIt) {
  ASSERT_TRUE(UpdateReaderConfig(usb, SettingsForm::Initial()));
  ASSERT_EQ(sent().size(), 1u);
  // The whole report is compared, so the untouched bytes 0 and 2 and everything after the record
  // must be zero too.
  std::vector<std::uint8_t> expected(kReaderReportLength, 0);
  expected[1] = 0x50;
  // Three decode modes come first, then six sentinel codes (37 is '%', 63 '?', 59 ';', 42 '*'),
  // the output order at byte 9, and a start character and length for each track: 1 and 76, 1 and
  // 37, 1 and 37.
  const std::vector<std::uint8_t> record = {2,  2, 2, 37, 63, 59, 63, 42,
                                            63, 0, 1, 76, 1,  37, 1,  37};
  std::copy(record.begin(), record.end(), expected.begin() + 3);
  EXPECT_EQ(sent()[0], expected);
  EXPECT_EQ(std::vector<std::uint8_t>(reader().record.begin(), reader().record.end()), record);
}

TEST_F(ReaderConfigTest, BoxesThatCannotBeConvertedSendNothing) {
  struct Case {
    SettingField field;
    const char* text;
    std::optional<std::uint8_t> sent;  // record byte of the field, or nothing sent
    std::size_t recordByte;
  };
  // Numbers may have blanks around them and round half to even, so "7.5" gives 8 but "2.5" gives
  // 2; they must then fit a byte, which 256 and -1 do not. An empty number is refused, while an
  // empty or blank sentinel is code 0. A sentinel uses its first character after the blanks, as a
  // Windows-1252 code: the euro sign is 0x80.
  for (const Case& c : {Case{SettingField::Track1Length, "76", 76, 11},
                        Case{SettingField::Track1Length, " 12 ", 12, 11},
                        Case{SettingField::Track1Length, "7.5", 8, 11},
                        Case{SettingField::Track1Length, "2.5", 2, 11},
                        Case{SettingField::Jis2Length, "256", std::nullopt, 15},
                        Case{SettingField::Track2StartCharacter, "-1", std::nullopt, 12},
                        Case{SettingField::Track1StartCharacter, "abc", std::nullopt, 10},
                        Case{SettingField::Track1StartCharacter, "", std::nullopt, 10},
                        Case{SettingField::Track1StartSentinel, "", 0, 3},
                        Case{SettingField::Track1StartSentinel, " ", 0, 3},
                        Case{SettingField::Track1StartSentinel, " %x ", '%', 3},
                        Case{SettingField::Jis2EndSentinel, "\u20AC", 0x80, 8},
                        Case{SettingField::Jis2EndSentinel, "\u3042", std::nullopt, 8}}) {
    SCOPED_TRACE(std::string(SettingFieldName(c.field)) + " = \"" + c.text + '"');
    host.clearLog();
    SettingsForm form = SettingsForm::Initial();
    form[c.field] = c.text;
    EXPECT_EQ(UpdateReaderConfig(usb, form), c.sent.has_value());
    // This must be a fatal check, since the code below indexes the first report.
    ASSERT_EQ(sent().size(), c.sent ? 1u : 0u);
    if (c.sent) {
      // The record byte is offset by the three leading report bytes: Track1Length, byte 11, is at
      // 14 in the report.
      EXPECT_EQ(sent()[0][3 + c.recordByte], *c.sent);
    }
  }
}

// The record's order is the reader's: each list and box of a settings file lands in its own byte.
TEST(ReaderConfigOrderTest, EachSettingsFileValueLandsInItsRecordByte) {
  // The sixteen values all differ, so two swapped bytes cannot go unnoticed. The file's order is
  // not the record's: OO is the fourth line here but byte 9 of the record.
  const std::string file =
      "TK1M:0\r\nTK2M:1\r\nJIS2M:2\r\nOO:5\r\nTK1SS:A\r\nTK1ES:B\r\nTK2SS:C\r\nTK2ES:D\r\n"
      "JIS2SS:E\r\nJIS2ES:F\r\nTK1SC:10\r\nTK1Len:11\r\nTK2SC:12\r\nTK2Len:13\r\nJIS2SC:14\r\n"
      "JIS2Len:15\r\n";
  SettingsForm form = SettingsForm::Initial();
  ASSERT_TRUE(ReadSettingFile(std::vector<std::uint8_t>(file.begin(), file.end()), form, {}));
  const std::optional<ReaderConfig> record = BuildReaderConfig(form);
  ASSERT_TRUE(record);
  EXPECT_EQ(*record,
            (ReaderConfig{0, 1, 2, 'A', 'B', 'C', 'D', 'E', 'F', 5, 10, 11, 12, 13, 14, 15}));
}

TEST_F(ReaderConfigTest, AListWithoutSelectionCannotBeBuilt) {
  SettingsForm form = SettingsForm::Initial();
  // No selection is a valid state of the form but has no byte value, so the build must fail
  // instead of sending a converted -1.
  form[SettingList::Jis2DecodeMode] = kNoSelection;
  EXPECT_FALSE(UpdateReaderConfig(usb, form));
  EXPECT_TRUE(sent().empty());
}

// Each control that cannot be converted is the one named, by its record byte and in the words
// the window shows it with, whichever comes first in the record.
TEST(ReaderConfigProblemTest, NamesTheRecordByteAndTheControlThatStopsTheBuild) {
  // The index doubles as the expected record byte, which ties the order of the source table to the
  // order of the record.
  for (std::size_t i = 0; i < RecordSources().size(); ++i) {
    const RecordSource& source = RecordSources()[i];
    SettingsForm form = SettingsForm::Initial();
    std::string named;
    switch (source.kind) {
      case RecordSource::Kind::List:
        form[source.list()] = kNoSelection;
        named = DescribeSettingList(source.list());
        break;
      case RecordSource::Kind::Sentinel:
        form[source.field()] = "\u3042";
        named = DescribeSettingField(source.field());
        break;
      case RecordSource::Kind::Number:
        form[source.field()] = "x";
        named = DescribeSettingField(source.field());
        break;
    }
    // A later control that cannot be converted either does not hide this one.
    if (i + 1 < RecordSources().size())
      form[SettingField::Jis2Length] = "300";
    SCOPED_TRACE(named);
    // The second bad value, "300" in Jis2Length, belongs to byte 15, the end of the record. The
    // last round leaves it out because that control is then the one being tested.
    ReaderConfigProblem problem;
    EXPECT_FALSE(BuildReaderConfig(form, &problem));
    EXPECT_EQ(problem.recordByte, i);
    // Searching backwards from position 0 can match only at the start, so this requires the
    // message to begin with the quoted control name.
    EXPECT_EQ(problem.text.rfind("\"" + named + "\"", 0), 0u) << problem.text;
  }
}

TEST_F(ReaderConfigTest, ShowingStopsAtTheFirstListValueOutOfRange) {
  // Every list starts at 1 because the replies below hold 0, or 5 for the output order; a list
  // that took its value is therefore visibly changed.
  const SettingsForm before = [] {
    SettingsForm f = SettingsForm::Initial();
    for (int& list : f.lists) list = 1;
    return f;
  }();
  struct Case {
    std::size_t recordByte;
    std::uint8_t value;
    int listsChanged;  // how many lists, in showing order, took the reply's value
    bool boxesChanged;
  };
  for (const Case& c : {Case{0, 3, 0, false}, Case{1, 3, 1, false}, Case{2, 200, 2, false},
                        Case{9, 6, 3, false}, Case{9, 5, 4, true}}) {
    SCOPED_TRACE(c.recordByte);
    // Apart from the byte under test, this reply is valid. Its boxes cover the edges: code 0 for a
    // sentinel, 255 as the largest number and 0 as the smallest.
    reader().record = {0, 0, 0, 0, '%', 0, '?', 'A', 'B', 0, 5, 76, 1, 37, 255, 0};
    reader().record[c.recordByte] = c.value;
    SettingsForm form = before;
    ReadAndShowReaderConfig(usb, form);
    const SettingList order[] = {SettingList::Track1DecodeMode, SettingList::Track2DecodeMode,
                                 SettingList::Jis2DecodeMode, SettingList::OutputOrder};
    for (int i = 0; i < 4; ++i) {
      // Lists are applied one after another and not undone. With 200 in byte 2, the two track
      // modes have already changed when the third list stops the showing.
      EXPECT_EQ(form[order[i]] != before[order[i]], i < c.listsChanged) << i;
    }
    if (c.boxesChanged) {
      EXPECT_EQ(form[SettingField::Track1StartCharacter], "5") << "plain decimal, no blank";
      EXPECT_EQ(form[SettingField::Jis2StartCharacter], "255");
      EXPECT_EQ(form[SettingField::Jis2Length], "0");
      EXPECT_EQ(form[SettingField::Track1StartSentinel], "") << "code 0 leaves the box empty";
      EXPECT_EQ(form[SettingField::Track1EndSentinel], "%");
      EXPECT_EQ(form[SettingField::Jis2EndSentinel], "B");
    } else {
      // Boxes are filled after the lists, so one bad list value leaves every box alone.
      EXPECT_EQ(form.fields, before.fields);
    }
  }
}

TEST_F(ReaderConfigTest, FailedReadChangesNothingAndClosesTheConnection) {
  for (const HidCall failing : {HidCall::SetFeature, HidCall::GetFeature}) {
    // The failure in the previous round closed the connection, so each round has to open it again.
    ASSERT_TRUE(usb.EnsureReaderOpen());
    host.failNth(failing, 1);
    SettingsForm form = SettingsForm::Initial();
    ReadAndShowReaderConfig(usb, form);
    EXPECT_EQ(form, SettingsForm::Initial());
    EXPECT_FALSE(usb.IsReaderOpen());
  }
}

TEST_F(ReaderConfigTest, AReportTooShortForTheRecordIsNeitherReadNorWritten) {
  SimulatedHost shortHost;
  // The record occupies bytes 3 to 18 and needs a report of 19 bytes; 18 is one too few.
  shortHost.addReader().featureReportLength = 18;
  DeviceLink link(shortHost, pauser);
  link.InitDeviceLink();
  SettingsForm form = SettingsForm::Initial();
  // The initial value is 2, so a 0 at the end shows that the form was neither filled nor reset.
  form[SettingList::Track1DecodeMode] = 0;
  ReadAndShowReaderConfig(link, form);
  EXPECT_FALSE(UpdateReaderConfig(link, form)) << "nothing reached the reader";
  // Reading also begins with a SetFeature request, so a count of zero covers both the read and the
  // write.
  EXPECT_EQ(shortHost.count(HidCall::SetFeature), 0u);
  EXPECT_EQ(form[SettingList::Track1DecodeMode], 0);
}

}  // namespace
}  // namespace krv
