#include <gtest/gtest.h>

#include <map>

#include "settings/StringSettings.h"
#include "settings/UpdateRestore.h"
#include "tests/settings/ReaderFixture.h"

namespace krv {
namespace {

// A layout-file host with files in memory that records what it told the operator.
class MemoryLayoutHost : public LayoutFileHost {
 public:
  std::optional<std::vector<std::uint8_t>> ReadLayoutFile(const std::string& path) override {
    const auto it = files.find(path);
    if (it == files.end())
      return std::nullopt;
    return it->second;
  }
  void ProcessEvents() override { ++eventTurns; }
  void ShowInvalidLayoutFile(const std::string& path) override {
    told.push_back("invalid " + path);
  }
  void ShowLayoutReadError(int number, const std::string& description) override {
    told.push_back(std::to_string(number) + " " + description);
  }
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> told;
  int eventTurns = 0;
};

class UpdateRestoreTest : public test::ReaderFixture {
 protected:
  SettingsForm filledForm() const {
    SettingsForm form = SettingsForm::Initial();
    for (int i = 0; i < 13; ++i) form[SettingTextField(i)] = "text" + std::to_string(i);
    form[SettingField::tk1_len] = "075";
    form[SettingList::output_order] = 3;
    return form;
  }
  std::size_t searches() const { return host.count(HidCall::OpenInterfaceSet); }

  KeyTables tables;
  MemoryLayoutHost files;
};

// Update's eighteen reports, failing each in turn: the failing step stops, the next step opens
// the reader again and goes on, and the completion is due whatever failed.
TEST_F(UpdateRestoreTest, UpdateGoesOnAfterAnyFailedReport) {
  for (unsigned k = 1; k <= 18; ++k) {
    SCOPED_TRACE(k);
    SimulatedHost h;
    h.addReader();
    USBIO link(h, pauser);
    link.InitDeviceLink();
    ASSERT_TRUE(link.EnsureReaderOpen());
    h.failNth(HidCall::SetFeature, k);
    EXPECT_TRUE(UpdateReader(link, filledForm(), tables, "", files));

    const std::size_t layoutSent = k <= 4 ? k : 4;
    const std::size_t stringsSent = k <= 4 ? 13 : (k <= 17 ? k - 4 : 13);
    EXPECT_EQ(h.count(HidCall::SetFeature), layoutSent + stringsSent + 1);
    EXPECT_EQ(h.count(HidCall::OpenInterfaceSet), k <= 17 ? 2u : 1u) << "reopened by the next step";
    EXPECT_EQ(link.IsReaderOpen(), k <= 17);
    const ReaderModel& r = *h.reader();
    const int failedString = k >= 5 && k <= 17 ? static_cast<int>(k) - 5 : 99;
    for (int i = 0; i < 13; ++i) {
      EXPECT_EQ(r.strings[i],
                i < failedString ? "text" + std::to_string(i) : (i == 1 ? "\r\n" : ""))
          << i;
    }
    EXPECT_EQ(r.record[11], k == 18 ? 76 : 75) << "tk1_len 075 goes as 75";
    EXPECT_EQ(r.record[9], k == 18 ? 0 : 3) << "output order";
  }
}

TEST_F(UpdateRestoreTest, UpdateWithoutReaderSearchesAtEveryStepAndStillCompletes) {
  host.unplug();
  usb.CloseReader();
  EXPECT_TRUE(UpdateReader(usb, filledForm(), tables, "", files));
  EXPECT_EQ(searches(), 3u);
  EXPECT_EQ(host.count(HidCall::SetFeature), 0u);
}

TEST_F(UpdateRestoreTest, UpdateWithARecordThatCannotBeBuiltSendsLayoutAndStringsOnly) {
  SettingsForm form = filledForm();
  form[SettingField::uxJisLen] = "abc";
  EXPECT_FALSE(UpdateReader(usb, form, tables, "", files));
  EXPECT_EQ(host.count(HidCall::SetFeature), 4u + 13u);
}

TEST_F(UpdateRestoreTest, OthersWithAnInvalidLayoutFileSendsNoLayout) {
  std::string text;
  for (int k = 0; k < 128; ++k) text += k == 50 ? "broken\r\n" : "k = 0, 4\r\n";
  files.files["de.key"] = std::vector<std::uint8_t>(text.begin(), text.end());
  SettingsForm form = filledForm();
  form.languageIndex = 1;
  EXPECT_TRUE(UpdateReader(usb, form, tables, "de.key", files));
  EXPECT_EQ(files.told, std::vector<std::string>{"invalid de.key"});
  EXPECT_EQ(host.count(HidCall::SetFeature), 13u + 1u);
  EXPECT_EQ(tables.others[2 * 49 + 1], 4) << "entries before the bad line stay replaced";
  EXPECT_EQ(files.eventTurns, 51);
}

TEST_F(UpdateRestoreTest, OthersWithAMissingLayoutFileSendsTheBuiltInTable) {
  SettingsForm form = filledForm();
  form.languageIndex = 1;
  EXPECT_TRUE(UpdateReader(usb, form, tables, "missing.key", files));
  ASSERT_EQ(files.told.size(), 1u);
  EXPECT_EQ(files.told[0].rfind("53 ", 0), 0u);
  EXPECT_EQ(reader().keyLayout, BuiltInOthersKeyTable());
}

TEST_F(UpdateRestoreTest, UpdateThenRestoreGivesBackWhatWasWritten) {
  SettingsForm form = filledForm();
  form[SettingField::txtTK2ErrMsg_01] = std::string(200, 'q');
  form[SettingField::package_suffix_01] = "<CR>";
  form[SettingField::uxJisSS] = "";
  ASSERT_TRUE(UpdateReader(usb, form, tables, "", files));

  SettingsForm restored = SettingsForm::Initial();
  RestoreFromReader(usb, restored);
  SettingsForm expected = form;
  expected[SettingField::tk1_len] = "75";
  expected[SettingField::txtTK2ErrMsg_01] = std::string(127, 'q');
  // String 13 is not written by Update: the reader's own read mode and start code come back.
  expected.readMode = 1;
  expected[SettingField::uxJisStart] = "";
  EXPECT_EQ(restored, expected);
}

TEST_F(UpdateRestoreTest, RestoreFaultsLeaveWhatTheyCouldNotReadEmpty) {
  struct Case {
    HidCall call;
    unsigned nth;
    bool stringsRead;
    bool recordRead;
  };
  for (const Case& c :
       {Case{HidCall::SetFeature, 1, false, true}, Case{HidCall::GetFeature, 1, false, true},
        Case{HidCall::GetFeature, 14, false, true}, Case{HidCall::SetFeature, 2, true, false},
        Case{HidCall::GetFeature, 15, true, false}}) {
    SimulatedHost h;
    h.addReader().reader->strings[3] = "abc";
    h.reader()->record[0] = 1;
    USBIO link(h, pauser);
    link.InitDeviceLink();
    h.failNth(c.call, c.nth);
    SettingsForm form = SettingsForm::Initial();
    form[SettingList::tk1_mode] = 0;
    RestoreFromReader(link, form);
    EXPECT_EQ(form[SettingField::tk1_suffix_01], c.stringsRead ? "abc" : "");
    EXPECT_EQ(form[SettingField::tk1_len], c.recordRead ? "76" : "");
    EXPECT_EQ(form[SettingList::tk1_mode], c.recordRead ? 1 : 0);
    EXPECT_EQ(form[SettingField::tk1_ss], c.recordRead ? "%" : "");
  }
}

TEST_F(UpdateRestoreTest, RestoreFromAnUnpluggedReaderEmptiesTheFieldsOnly) {
  host.unplug();
  usb.CloseReader();
  SettingsForm form = filledForm();
  form.readMode = 0;
  form.languageIndex = 1;
  RestoreFromReader(usb, form);
  SettingsForm expected = filledForm();
  for (std::string& field : expected.fields) field.clear();
  expected.readMode = 0;
  expected.languageIndex = 1;
  EXPECT_EQ(form, expected);
}

}  // namespace
}  // namespace krv
