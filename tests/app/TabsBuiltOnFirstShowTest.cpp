// SPDX-License-Identifier: GPL-3.0-or-later
#include <QRadioButton>
#include <QTabWidget>

#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

// The ISO and JIS2 tabs are built when the operator first shows them. Until then their fields
// and read mode are kept with the window, so that every command reads and changes them as if
// they were on screen, and the tab shows them once built.
class TabsBuiltOnFirstShowTest : public AppTest {
 protected:
  QTabWidget* Tabs() const { return window->findChild<QTabWidget*>(QStringLiteral("uxTab")); }
  // Unlike Find, builds nothing.
  bool Built(const char* name) const {
    return window->findChild<QObject*>(QString::fromLatin1(name)) != nullptr;
  }
  template <class Control = QWidget>
  Control* Get(const char* name) const {
    return window->findChild<Control*>(QString::fromLatin1(name));
  }

  static SettingsForm Distinct() {
    SettingsForm form = SettingsForm::Initial();
    form[SettingField::Track2Prefix] = "iso prefix";
    form[SettingField::Track1Length] = "70";
    form[SettingField::Jis2Suffix] = "jis suffix";
    form[SettingField::Jis2StartCode] = "9912";
    form.readMode = 0;
    return form;
  }
};

TEST_F(TabsBuiltOnFirstShowTest, WhatWasLoadedBeforeTheFirstShowIsReadAndThenShown) {
  const std::vector<std::uint8_t> bytes = *WriteSettingFileBytes(Distinct());
  WriteDefaultSettingFile(std::string(bytes.begin(), bytes.end()));
  StartUp();
  EXPECT_FALSE(Built("tk2_prefix_01"));
  EXPECT_FALSE(Built("uxJisStart"));
  EXPECT_EQ(window->ReadSettingsForm(), Distinct()) << "commands see the tabs' fields";

  Tabs()->setCurrentIndex(1);
  ASSERT_TRUE(Built("tk2_prefix_01"));
  EXPECT_FALSE(Built("uxJisStart")) << "only the tab shown is built";
  EXPECT_TRUE(Get("tk2_prefix_01")->isVisible());
  EXPECT_TRUE(Get("tk1_len")->isVisible());
  EXPECT_EQ(Shown(Get<QObject>("tk2_prefix_01")), QStringLiteral("iso prefix"));
  EXPECT_EQ(Shown(Get<QObject>("tk1_len")), QStringLiteral("70"));

  Tabs()->setCurrentIndex(2);
  EXPECT_EQ(Shown(Get<QObject>("uxJisSuffix")), QStringLiteral("jis suffix"));
  EXPECT_EQ(Shown(Get<QObject>("uxJisStart")), QStringLiteral("9912"));
  EXPECT_TRUE(Get<QRadioButton>("uxJisReadMode(0)")->isChecked());
  EXPECT_TRUE(Get("uxJisChangeMode")->isVisible());
  EXPECT_EQ(window->ReadSettingsForm(), Distinct()) << "the same, read from the controls";
}

// The start-up without a reader disables the controls, and a Restore or an Open empties and
// fills the fields, all before the operator has looked at the other tabs.
TEST_F(TabsBuiltOnFirstShowTest, CommandsBeforeTheFirstShowReachTheTabsWhenTheyAreBuilt) {
  StartUp();
  ASSERT_FALSE(Built("tk1_ss"));
  window->ClearSettingFields();
  EXPECT_EQ(window->ReadSettingsForm()[SettingField::Track1StartSentinel], "");
  SettingsForm shown = window->ReadSettingsForm();
  shown[SettingField::Jis2Length] = "40";
  shown.readMode = 0;
  window->ShowSettingsForm(shown);

  Tabs()->setCurrentIndex(1);
  EXPECT_EQ(Shown(Get<QObject>("tk1_ss")), QString());
  EXPECT_FALSE(Get("tk1_ss")->isEnabled()) << "disabled with the others when no reader was found";
  Tabs()->setCurrentIndex(2);
  EXPECT_EQ(Shown(Get<QObject>("uxJisLen")), QStringLiteral("40"));
  EXPECT_TRUE(Get<QRadioButton>("uxJisReadMode(0)")->isChecked());
  EXPECT_FALSE(Get("uxJisChangeMode")->isEnabled());

  // Clicking the read-mode options once built empties the start code, as designed.
  window->SetControlsEnabled(true);
  Get<QRadioButton>("uxJisReadMode(1)")->click();
  EXPECT_EQ(Shown(Get<QObject>("uxJisStart")), QString());
}

}  // namespace
}  // namespace krv::test
