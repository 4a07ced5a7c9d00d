// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "settings/StringSettings.h"
#include "settings/UpdateRestore.h"
#include "tests/settings/ReaderFixture.h"

namespace krv {
namespace {

// A layout-file host with files in memory that records what it told the operator.
class MemoryLayoutHost : public LayoutFileHost {
 public:
  // Answers nothing for a path that is not in the map and leaves the error text untouched. The
  // message the operator then gets depends on whether the path exists on disk, which is why one
  // test below creates a real file.
  std::optional<std::vector<std::uint8_t>> ReadLayoutFile(const std::string& path,
                                                          std::string&) override {
    const auto it = files.find(path);
    if (it == files.end())
      return std::nullopt;
    return it->second;
  }
  // Only counts the calls, so a test can see how often a long read lets the window respond.
  void ProcessEvents() override { ++eventTurns; }
  void ShowInvalidLayoutFile(const std::string& path) override {
    told.push_back("invalid " + path);
  }
  void ShowLayoutReadError(int number, const std::string& description) override {
    told.push_back(std::to_string(number) + " " + description);
  }
  std::map<std::string, std::vector<std::uint8_t>> files;
  // Messages in the order they were given; tests compare the entire list, so an extra or repeated
  // message fails.
  std::vector<std::string> told;
  int eventTurns = 0;
};

class UpdateRestoreTest : public test::ReaderFixture {
 protected:
  // A form whose values differ from the simulated reader's own, so it shows which parts arrived.
  // The length "075" also checks that text becomes a number on the way.
  SettingsForm filledForm() const {
    SettingsForm form = SettingsForm::Initial();
    for (int i = 0; i < 13; ++i) form[SettingTextField(i)] = "text" + std::to_string(i);
    form[SettingField::Track1Length] = "075";
    form[SettingList::OutputOrder] = 3;
    return form;
  }
  // Each search for the reader lists the interfaces once, so this counts attempts to open it.
  std::size_t searches() const { return host.count(HidCall::ListInterfaces); }

  // Passed to each update, which may replace the Others table with the contents of a layout file.
  KeyTables tables;
  MemoryLayoutHost files;
};

// Update's eighteen reports, failing each in turn: the failing step stops, the next step opens
// the reader again and goes on, and the outcome names the step that did not get through.
TEST_F(UpdateRestoreTest, UpdateGoesOnAfterAnyFailedReportAndNamesTheStep) {
  // Four layout reports, thirteen strings and one record make eighteen, so k alone decides which
  // step fails.
  for (unsigned k = 1; k <= 18; ++k) {
    SCOPED_TRACE(k);
    // Each round needs its own reader: what an earlier round wrote would hide a string that did
    // not arrive in this one.
    SimulatedHost h;
    h.addReader();
    DeviceLink link(h, pauser);
    link.InitDeviceLink();
    ASSERT_TRUE(link.EnsureReaderOpen());
    h.failNth(HidCall::SetFeature, k);
    const ReaderOutcome outcome = UpdateReader(link, filledForm(), tables, "", files);
    ASSERT_FALSE(outcome.ok());
    const char* step = k <= 4 ? ": the keyboard layout did not"
                              : (k <= 17 ? ": the strings did not" : ": the record did not");
    EXPECT_NE(outcome.problem.find(step), std::string::npos) << outcome.problem;
    EXPECT_NE(outcome.problem.find("may now hold part"), std::string::npos);

    // The failed report is counted too. For k = 3, three layout reports, thirteen strings and one
    // record make 17; for k = 7, four layout reports, three strings and one record make 8.
    const std::size_t layoutSent = k <= 4 ? k : 4;
    const std::size_t stringsSent = k <= 4 ? 13 : (k <= 17 ? k - 4 : 13);
    EXPECT_EQ(h.count(HidCall::SetFeature), layoutSent + stringsSent + 1);
    // The first search is the one that opened the link above. A failed layout or string step is
    // followed by another step that searches again, but nothing follows a failed record, so the
    // link then stays closed.
    EXPECT_EQ(h.count(HidCall::ListInterfaces), k <= 17 ? 2u : 1u) << "reopened by the next step";
    EXPECT_EQ(link.IsReaderOpen(), k <= 17);
    const ReaderModel& r = *h.reader();
    // Report 5 carries string 0, so k = 7 loses string 2. The 99 lies beyond the strings and means
    // that none failed.
    const int failedString = k >= 5 && k <= 17 ? static_cast<int>(k) - 5 : 99;
    for (int i = 0; i < 13; ++i) {
      // Strings from the failed one onward keep the simulated reader's starting values: CR LF in
      // string 1 and empty text elsewhere.
      EXPECT_EQ(r.strings[i],
                i < failedString ? "text" + std::to_string(i) : (i == 1 ? "\r\n" : ""))
          << i;
    }
    // After a failed record, the reader still has its starting length of 76.
    EXPECT_EQ(r.record[11], k == 18 ? 76 : 75) << "tk1_len 075 goes as 75";
    EXPECT_EQ(r.record[9], k == 18 ? 0 : 3) << "output order";
  }
}

TEST_F(UpdateRestoreTest, UpdateWithEveryReportThroughIsComplete) {
  EXPECT_TRUE(UpdateReader(usb, filledForm(), tables, "", files).ok());
  EXPECT_EQ(host.count(HidCall::SetFeature), 18u);
}

TEST_F(UpdateRestoreTest, UpdateWithoutReaderSearchesAtEveryStepAndSaysNothingArrived) {
  host.unplug();
  // Drops the open connection, so that every step has to look for the reader and finds none.
  usb.CloseReader();
  const ReaderOutcome outcome = UpdateReader(usb, filledForm(), tables, "", files);
  EXPECT_NE(outcome.problem.find("the keyboard layout, the strings and the record did not"),
            std::string::npos)
      << outcome.problem;
  // One search for each of the three steps: a failed search does not cancel the steps after it.
  EXPECT_EQ(searches(), 3u);
  EXPECT_EQ(host.count(HidCall::SetFeature), 0u);
}

TEST_F(UpdateRestoreTest, UpdateWithAValueThatCannotBeConvertedSendsNothingAndNamesIt) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*spoil)(SettingsForm&);
    const char* named;
  };
  for (const Case& c : {
           Case{"length", [](SettingsForm& f) { f[SettingField::Jis2Length] = "abc"; },
                "\"JIS2 Tracks, JIS2: Len\" holds \"abc\""},
           Case{"sentinel", [](SettingsForm& f) { f[SettingField::Track2EndSentinel] = "\u0100"; },
                "\"ISO Tracks, Track2: ES\" holds a character"},
           Case{"list", [](SettingsForm& f) { f[SettingList::Jis2DecodeMode] = kNoSelection; },
                "\"General, Decode Mode: JIS2\" has no choice"},
       }) {
    SCOPED_TRACE(c.name);
    host.clearLog();
    SettingsForm form = filledForm();
    c.spoil(form);
    const ReaderOutcome outcome = UpdateReader(usb, form, tables, "", files);
    EXPECT_NE(outcome.problem.find(c.named), std::string::npos) << outcome.problem;
    // The record is sent last, yet its values are checked before the first report. Otherwise the
    // layout and strings would already be on the reader when the bad value was found.
    EXPECT_EQ(outcome.problem.rfind("Nothing was sent to the reader", 0), 0u);
    EXPECT_EQ(host.count(HidCall::SetFeature), 0u);
  }
}

// A layout file that cannot be read whole leaves the table as it was and sends no layout: a
// reader typing half its keys from one layout and half from another is worse than the old one.
TEST_F(UpdateRestoreTest, OthersWithALayoutFileThatStopsSendsNoLayout) {
  std::string invalid;
  // A whole layout has 128 lines. This one has the right number but breaks at the fifty-first,
  // while the file below is well formed and ends after 100.
  for (int k = 0; k < 128; ++k) invalid += k == 50 ? "broken\r\n" : "k = 0, 4\r\n";
  std::string shortFile;
  for (int k = 0; k < 100; ++k) shortFile += "k = 0, 4\r\n";
  files.files["de.key"] = std::vector<std::uint8_t>(invalid.begin(), invalid.end());
  files.files["short.key"] = std::vector<std::uint8_t>(shortFile.begin(), shortFile.end());
  struct Case {
    const char* path;
    const char* told;
  };
  // A file that is there but cannot be read (the host's answer for it is nothing) is not
  // "not found".
  const std::filesystem::path there =
      std::filesystem::temp_directory_path() / "krv-unreadable-layout.key";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the update looks for it. It is deliberately not added to the host's map.
  std::ofstream(there) << "k = 0, 4\r\n";
  // These two strings must outlive the loop, since the cases hold only pointers into them.
  const std::string unreadable = there.string();
  const std::string unreadableTold = "75 Path/File access error: " + unreadable;
  for (const Case& c :
       {Case{"de.key", "invalid de.key"}, Case{"short.key", "62 Input past end of file: short.key"},
        Case{"missing.key", "53 File not found: missing.key"},
        Case{unreadable.c_str(), unreadableTold.c_str()}}) {
    SCOPED_TRACE(c.path);
    files.told.clear();
    host.clearLog();
    SettingsForm form = filledForm();
    // Selects the Others layout; with index 0 the layout file would not be used.
    form.languageIndex = 1;
    const ReaderOutcome outcome = UpdateReader(usb, form, tables, c.path, files);
    // One message per update, even though the same problem is also named in the outcome.
    EXPECT_EQ(files.told, std::vector<std::string>{c.told});
    // The box names the file and sends the operator to it, not to the reader, which took
    // everything else.
    EXPECT_EQ(outcome.problem, "The keyboard layout was not sent: its file " + std::string(c.path) +
                                   " could not be read. The strings and the record reached the "
                                   "reader. Choose a layout file that can be read (Select...), or "
                                   "the English layout, then click Update again.");
    EXPECT_EQ(host.count(HidCall::SetFeature), 13u + 1u) << "strings and record only";
    // The lines before the break were valid, so this shows that they were not copied into the
    // table one by one.
    EXPECT_EQ(tables.others, BuiltInOthersKeyTable());
    EXPECT_EQ(reader().keyLayout, KeyMapTable{}) << "no layout reached the reader";
  }
  // The checks in the loop are not fatal, so this clean-up runs even when one of them fails.
  std::filesystem::remove(there);
}

// With the layout file unread and the reader gone as well, the box names both, each with its own
// remedy. The layout button alone says the same of the file.
TEST_F(UpdateRestoreTest, AnUnreadLayoutFileAndAMissingReaderAreBothNamed) {
  SettingsForm form = filledForm();
  form.languageIndex = 1;
  host.unplug();
  usb.CloseReader();
  const ReaderOutcome update = UpdateReader(usb, form, tables, "/layouts/de.key", files);
  // The layout is missing because of its file and the rest because of the reader, so the text
  // gives both remedies before asking for another update.
  EXPECT_EQ(update.problem,
            "The keyboard layout was not sent: its file /layouts/de.key could not be read. Nor "
            "did the strings and the record reach the reader, which may now hold part of the new "
            "settings. Choose a layout file that can be read (Select...), or the English layout, "
            "check that the reader is plugged in, then click Update again.");

  // The file is read before the reader is needed, so the missing reader is not mentioned here.
  const ReaderOutcome layoutOnly = UpdateKeyLayout(usb, tables, 1, "/layouts/de.key", files);
  EXPECT_EQ(layoutOnly.problem,
            "The keyboard layout was not sent: its file /layouts/de.key could not be read. Choose "
            "a layout file that can be read (Select...), or the English layout, then try again.");
  // Language 0 ignores the path, which leaves the missing reader as the only problem to report.
  const ReaderOutcome english = UpdateKeyLayout(usb, tables, 0, "/layouts/de.key", files);
  EXPECT_EQ(english.problem,
            "The keyboard layout did not reach the reader. Check that it is plugged in, then try "
            "again.");
}

TEST_F(UpdateRestoreTest, OthersWithAWholeLayoutFileSendsIt) {
  std::string text;
  for (int k = 0; k < 128; ++k) text += "k = 0, 4\r\n";
  files.files["de.key"] = std::vector<std::uint8_t>(text.begin(), text.end());
  SettingsForm form = filledForm();
  form.languageIndex = 1;
  EXPECT_TRUE(UpdateReader(usb, form, tables, "de.key", files).ok());
  // The table has two entries for each key: those of key 49 are at 98 and 99, and the second takes
  // the 4 from its line.
  EXPECT_EQ(tables.others[2 * 49 + 1], 4);
  EXPECT_EQ(reader().keyLayout, tables.others);
  // One turn for each line read.
  EXPECT_EQ(files.eventTurns, 128);
}

TEST_F(UpdateRestoreTest, UpdateThenRestoreGivesBackWhatWasWritten) {
  SettingsForm form = filledForm();
  // Longer than a string can be on the reader, so only 127 characters are expected back.
  form[SettingField::Track2ErrorMessage] = std::string(200, 'q');
  form[SettingField::PackageSuffix] = "<CR>";
  // An empty sentinel travels as code 0 and must come back as an empty box.
  form[SettingField::Jis2StartSentinel] = "";
  ASSERT_TRUE(UpdateReader(usb, form, tables, "", files).ok());

  SettingsForm restored = SettingsForm::Initial();
  ASSERT_TRUE(RestoreFromReader(usb, restored).ok());
  SettingsForm expected = form;
  // The record stores a byte, so the leading zero cannot return.
  expected[SettingField::Track1Length] = "75";
  expected[SettingField::Track2ErrorMessage] = std::string(127, 'q');
  // String 13 is not written by Update: the reader's own read mode and start code come back.
  expected.readMode = 1;
  expected[SettingField::Jis2StartCode] = "";
  EXPECT_EQ(restored, expected);
}

// Whatever exchange of Restore fails, the settings stay exactly as they were: the operator's
// typed values are not traded for a half-read reader.
TEST_F(UpdateRestoreTest, RestoreFaultsLeaveTheSettingsAsTheyWere) {
  struct Case {
    HidCall call;
    unsigned nth;
  };
  // One request brings all fourteen string replies, and a second brings the record as the
  // fifteenth. The cases therefore cover the string request, its first and last reply, the record
  // request and its reply.
  for (const Case& c :
       {Case{HidCall::SetFeature, 1}, Case{HidCall::GetFeature, 1}, Case{HidCall::GetFeature, 14},
        Case{HidCall::SetFeature, 2}, Case{HidCall::GetFeature, 15}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.call) << " #" << c.nth);
    SimulatedHost h;
    h.addReader().reader->strings[3] = "abc";
    // Differs from the form's value of 2, so a record applied too early would show.
    h.reader()->record[0] = 1;
    DeviceLink link(h, pauser);
    link.InitDeviceLink();
    h.failNth(c.call, c.nth);
    const SettingsForm before = filledForm();
    SettingsForm form = before;
    const ReaderOutcome outcome = RestoreFromReader(link, form);
    EXPECT_EQ(outcome.problem.rfind("The reader's settings could not be read", 0), 0u);
    // In the last two cases all strings had been read before the failure, and even they must not
    // reach the form.
    EXPECT_EQ(form, before);
    EXPECT_FALSE(link.IsReaderOpen()) << "the next command searches again";
    // The injected failure happens once, so the same link can search, open and restore on the next
    // try.
    EXPECT_TRUE(RestoreFromReader(link, form).ok());
    // Track1Suffix is string 3, where the form held "text3" before.
    EXPECT_EQ(form[SettingField::Track1Suffix], "abc");
  }
}

TEST_F(UpdateRestoreTest, RestoreFromAnUnpluggedReaderChangesNothing) {
  host.unplug();
  usb.CloseReader();
  SettingsForm form = filledForm();
  // Neither value is the initial one, so a form that was reset instead of left alone would be
  // noticed.
  form.readMode = 0;
  form.languageIndex = 1;
  const SettingsForm before = form;
  EXPECT_FALSE(RestoreFromReader(usb, form).ok());
  EXPECT_EQ(form, before);
}

TEST_F(UpdateRestoreTest, RestoreOfARecordWithAValueNoListHasChangesNothingAndNamesTheList) {
  for (const auto& [byte, value, named] :
       {std::tuple{0, 3, "3 for \"General, Decode Mode: Track 1\""},
        std::tuple{2, 200, "200 for \"General, Decode Mode: JIS2\""},
        std::tuple{9, 6, "6 for \"General, Decode Mode: Output Order\""}}) {
    SCOPED_TRACE(byte);
    // Rewritten in full each round, because the bad byte of the round before would otherwise be
    // found first.
    reader().record = {2, 2, 2, 37, 63, 59, 63, 42, 63, 0, 1, 76, 1, 37, 1, 37};
    reader().record[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(value);
    const SettingsForm before = filledForm();
    SettingsForm form = before;
    const ReaderOutcome outcome = RestoreFromReader(usb, form);
    EXPECT_NE(outcome.problem.find(named), std::string::npos) << outcome.problem;
    // In the second and third cases valid lists come before the bad one. Showing a record directly
    // would keep those, but a restore must not.
    EXPECT_EQ(form, before);
  }
}

}  // namespace
}  // namespace krv
