// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "notation/KeyNotation.h"
#include "settings/SettingFile.h"
#include "settings/StringSettings.h"
#include "tests/settings/ReaderFixture.h"

namespace krv {
namespace {

using StringSettingsTest = test::ReaderFixture;

// Checks the numbered texts stored on the reader: how they are converted, cut and sent one per
// report, and how they are read back into a form. Strings 0 to 12 come from the form's text
// fields; string 13 combines the read mode and start code and is left out when all texts are
// written. A text that does not convert is refused before anything is sent and keeps the
// connection, while a failed transfer closes it and ends the sequence. Reading back is all or
// nothing: the form changes only after every reply has arrived.
TEST_F(StringSettingsTest, WritesLengthAndCharactersCutTo127) {
  struct Case {
    std::string text;
    std::vector<std::uint8_t> expected;  // bytes 3 onward up to the last non-zero
  };
  const std::string long200(200, 'L');
  // The length byte 127 comes first, then that many characters; the remaining 73 of the 200 are
  // dropped.
  std::vector<std::uint8_t> cut{127};
  cut.insert(cut.end(), 127, 'L');
  for (const Case& c :
       {Case{"\r\n", {2, 13, 10}}, Case{"", {0}}, Case{long200, cut}, Case{"\u00E9", {1, 0xE9}}}) {
    host.clearLog();
    ASSERT_TRUE(WriteStringSetting(usb, 4, c.text));
    ASSERT_EQ(sent().size(), 1u);
    const std::vector<std::uint8_t> report = sent()[0];
    ASSERT_EQ(report.size(), kReaderReportLength);
    EXPECT_EQ(report[1], 0x40);
    EXPECT_EQ(report[2], 4);
    // Byte 3 is the length and the characters follow: CR LF appears as 2, 13, 10. An empty text is
    // still sent, as length 0, which clears the string on the reader.
    EXPECT_EQ(std::vector<std::uint8_t>(report.begin() + 3, report.begin() + 3 + c.expected.size()),
              c.expected);
    // The unused tail has to be zero, so no remains of a longer text travel with a short one.
    EXPECT_TRUE(std::all_of(report.begin() + 3 + c.expected.size(), report.end(),
                            [](auto b) { return b == 0; }));
  }
}

TEST_F(StringSettingsTest, UnconvertibleTextSendsNothingAndKeepsTheConnection) {
  EXPECT_FALSE(WriteStringSetting(usb, 0, "\u3042"));
  EXPECT_TRUE(sent().empty());
  // Nothing went wrong with the device, so the next write can use the connection without a new
  // search.
  EXPECT_TRUE(usb.IsReaderOpen());
}

TEST_F(StringSettingsTest, StartUpTextsReachTheReaderThroughTheNotation) {
  SettingsForm form = SettingsForm::Initial();
  // The notation is translated only when it is the whole text. Inside a longer text, "<SP>" stays
  // as its four characters, whereas the initial suffix "<CR>" becomes CR LF.
  form[SettingField::Jis2ErrorMessage] = "ERR<SP>";
  ASSERT_TRUE(WriteAllStringSettings(usb, form));
  ASSERT_EQ(sent().size(), 13u);
  // Byte 2 of each report is the string number, so this checks the order as well as the range.
  for (std::uint8_t i = 0; i < 13; ++i) EXPECT_EQ(sent()[i][2], i);
  EXPECT_EQ(reader().strings[1], "\r\n");
  EXPECT_EQ(reader().strings[0], "");
  EXPECT_EQ(reader().strings[12], "ERR<SP>");
}

// The reader numbers its strings; each text of a settings file must land in its own one, and the
// start code, kept with the read mode, belongs to the last.
TEST_F(StringSettingsTest, EachSettingsFileTextReachesItsStringOnTheReader) {
  // Listed by string number on the reader, not in the order of the file's lines. Each key is also
  // used as its own value, so a text that lands in the wrong string names where it came from.
  const std::vector<std::string> keys = {
      "PP",    "PS",       "TK1P",         "TK1S",      "TK2P",      "TK2S",       "JIS2P",
      "JIS2S", "OKPrefix", "FailedPrefix", "TK1ErrMsg", "TK2ErrMsg", "JIS2ErrMsg", "JIS2Prohibit"};
  std::string file;
  for (const std::string& key : keys)
    file += key + ":" + (key == "JIS2Prohibit" ? "1" : key) + "\r\n";
  SettingsForm form = SettingsForm::Initial();
  ASSERT_TRUE(ReadSettingFile(std::vector<std::uint8_t>(file.begin(), file.end()), form, {}));
  ASSERT_TRUE(WriteAllStringSettings(usb, form));
  for (std::size_t i = 0; i < kStringSettingCount; ++i) {
    SCOPED_TRACE(keys[i]);
    // String 13 is not among the texts written here, so only its table entry is checked below.
    if (i < static_cast<std::size_t>(kReadModeStringIndex)) {
      EXPECT_EQ(reader().strings[i], keys[i]);
    }
    // The table is used by position, so each entry's own index must agree with its place.
    EXPECT_EQ(StringSettings()[i].index, static_cast<StringSettingIndex>(i));
    EXPECT_EQ(StringSettings()[i].fileKey, keys[i]);
  }
  EXPECT_EQ(StringSettings()[kReadModeStringIndex].field, SettingField::Jis2StartCode);
}

TEST_F(StringSettingsTest, AFailedWriteStopsTheRest) {
  // Calls are counted from 1 and strings from 0.
  host.failNth(HidCall::SetFeature, 6);  // index 5
  SettingsForm form;
  for (int i = 0; i < 13; ++i) form[SettingTextField(i)] = "s" + std::to_string(i);
  EXPECT_FALSE(WriteAllStringSettings(usb, form));
  // Five writes that succeeded and the one that failed; the other seven are never tried.
  EXPECT_EQ(sent().size(), 6u);
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_EQ(reader().strings[4], "s4");
  EXPECT_EQ(reader().strings[5], "");
  EXPECT_EQ(reader().strings[6], "");
}

// A faulty reader may claim any length: the claim is trusted only up to the report's end.
TEST_F(StringSettingsTest, ReadBackFollowsTheLengthRules) {
  struct Case {
    std::string stored;
    // Makes the simulated reader report a length that differs from the stored text.
    int lengthByte;  // -1: the true length
    std::string shown;
  };
  const std::string full(127, 'x');
  // A text is measured by its length byte, not by a terminator, so a zero in the middle survives.
  // A claim of 0 hides stored characters, 130 still gives the 127 that exist, and 200 gives an
  // empty text.
  for (const Case& c :
       {Case{"", -1, ""}, Case{"\r\n", -1, "<CR>"}, Case{" ", -1, "<SP>"},
        Case{std::string("A\0B", 3), -1, std::string("A\0B", 3)}, Case{"abc", 0, ""},
        Case{"abc", 200, ""}, Case{full, 130, full}, Case{"\xE9", -1, "\u00E9"}}) {
    reader().strings[2] = c.stored;
    std::array<std::string, kStringSettingCount> texts;
    if (c.lengthByte >= 0) {
      reader().lengthOverride[2] = static_cast<std::uint8_t>(c.lengthByte);
    } else {
      // An override stays set between rounds; without this, the last case would be read with the
      // length 130 of the case before it.
      reader().lengthOverride.erase(2);
    }
    ASSERT_TRUE(ReadAllStringSettings(usb, texts));
    EXPECT_EQ(texts[2], c.shown);
  }
}

TEST_F(StringSettingsTest, ReadModeFromStringThirteen) {
  struct Case {
    std::string text;
    int readMode;
    std::string startCode;
  };
  // Only a first byte of 1 gives mode 1; 0 and 2 both give 0. The rest is the start code: a lone
  // CR LF or blank is shown in notation, and other control characters, 0x7F included, become dots.
  // The first literal is split because "\x01AB" would be read as a single hexadecimal escape.
  for (const Case& c :
       {Case{"\x01"
             "AB",
             1, "AB"},
        Case{std::string("\0A B", 4), 0, "A B"}, Case{"\x01\x07\u00C8\x7F", 1, ".\u00C8."},
        Case{"\x01\u00C8", 1, "\u00C8"}, Case{"\x01\r\n", 1, "<CR>"}, Case{"\x01 ", 1, "<SP>"},
        Case{"\x01\rX\n", 1, ".X."}, Case{"\x02", 0, ""}}) {
    SettingsForm form = SettingsForm::Initial();
    // Starts from the opposite mode, so the expected one can only come from the text.
    form.readMode = 1 - c.readMode;
    ShowReadModeSetting(c.text, form);
    EXPECT_EQ(form.readMode, c.readMode);
    EXPECT_EQ(form[SettingField::Jis2StartCode], c.startCode);
  }
  SettingsForm form = SettingsForm::Initial();
  ShowReadModeSetting("", form);
  EXPECT_EQ(form.readMode, 1) << "an empty text leaves the option as it was";
  // The start code is cleared even though the read mode is kept.
  EXPECT_EQ(form[SettingField::Jis2StartCode], "");
}

// What Change mode writes comes back as the same start code, so the next Change mode writes it
// again unchanged.
TEST_F(StringSettingsTest, AStartCodeReadsBackAsItWasWritten) {
  for (const std::string startCode : {"<CR>", "<SP>", "A B", " 12 ", "\u00E9X", "9912", ""}) {
    SCOPED_TRACE(startCode);
    std::string readerText;
    DisplayToReaderText(startCode, readerText);
    // The leading byte 1 is the read mode, which the showing code takes off again before it
    // converts the rest.
    ASSERT_TRUE(WriteStringSetting(usb, kReadModeStringIndex, "\x01" + readerText));
    SettingsForm form = SettingsForm::Initial();
    ReadAndShowStringSettings(usb, form);
    EXPECT_EQ(form[SettingField::Jis2StartCode], startCode);
  }
}

// A text longer than one report is cut first: a character past the cut does not matter.
TEST_F(StringSettingsTest, ALongTextIsCutBeforeItIsConverted) {
  // The last character has no Windows-1252 code, but as character 128 it is cut away first.
  ASSERT_TRUE(WriteStringSetting(usb, 4, std::string(127, 'a') + "\u0100"));
  EXPECT_EQ(reader().strings[4], std::string(127, 'a'));
  // With one letter fewer it is character 127, inside the limit, so the whole write is refused.
  EXPECT_FALSE(WriteStringSetting(usb, 4, std::string(126, 'a') + "\u0100"));
  EXPECT_EQ(reader().strings[4], std::string(127, 'a')) << "nothing sent";
}

TEST_F(StringSettingsTest, AFailedGetIsAllOrNothing) {
  host.failNth(HidCall::GetFeature, 10);  // reply 9
  SettingsForm form = SettingsForm::Initial();
  ReadAndShowStringSettings(usb, form);
  // Nine texts had already arrived by then and are discarded.
  EXPECT_EQ(form, SettingsForm::Initial());
  EXPECT_FALSE(usb.IsReaderOpen());
  // The failed reply is the last one asked for.
  EXPECT_EQ(host.count(HidCall::GetFeature), 10u);
}

TEST_F(StringSettingsTest, ShowFillsTheFieldsAndTheReadMode) {
  for (std::size_t k = 0; k < 13; ++k) reader().strings[k] = "t" + std::to_string(k);
  // The length is given explicitly because the text begins with a zero byte, where a plain literal
  // would end.
  reader().strings[13] = std::string("\0XY", 3);
  SettingsForm form = SettingsForm::Initial();
  ReadAndShowStringSettings(usb, form);
  EXPECT_EQ(form[SettingField::FailedDelimiter], "t9");
  EXPECT_EQ(form[SettingField::Jis2ErrorMessage], "t12");
  EXPECT_EQ(form.readMode, 0);
  EXPECT_EQ(form[SettingField::Jis2StartCode], "XY");
}

}  // namespace
}  // namespace krv
