// SPDX-License-Identifier: GPL-3.0-or-later
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <vector>

#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

using ServicesTest = AppTest;

// The setting fields that the clearing test fills and then expects to be empty. Their number has
// to agree with the count of tagged controls at the end of that test, so a new setting field needs
// an entry here and a new count there.
const char* const kSettingFields[] = {"package_prefix_01",
                                      "package_suffix_01",
                                      "txtOKPrefix_01",
                                      "txtFailedPrefix_01",
                                      "tk1_prefix_01",
                                      "tk1_suffix_01",
                                      "txtTK1ErrMsg_01",
                                      "tk2_prefix_01",
                                      "tk2_suffix_01",
                                      "txtTK2ErrMsg_01",
                                      "uxJisPrefix",
                                      "uxJisSuffix",
                                      "uxJisErrorMessage",
                                      "tk1_ss",
                                      "tk1_es",
                                      "tk1_sc",
                                      "tk1_len",
                                      "tk2_ss",
                                      "tk2_es",
                                      "tk2_sc",
                                      "tk2_len",
                                      "uxJisSS",
                                      "uxJisES",
                                      "uxJisSC",
                                      "uxJisLen",
                                      "uxJisStart"};

struct MessageCase {
  const char* description;
  bool clear;
  // The pane's text as read back, where each CRLF passed in has become a single newline.
  const char* expected;
};

TEST_F(ServicesTest, ShowMessageReplacesOrAppendsToThePane) {
  const MessageCase cases[] = {
      {"cleared first", true, "finished the Updated.\n"},
      {"appended", false, "earlier\nfinished the Updated.\n"},
  };
  Open();
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.description);
    // Clearing here gives both cases the same start, whatever the case before left in the pane.
    // The second call then either replaces "earlier" or adds a line below it.
    window->ShowMessage(true, QStringLiteral("earlier\r\n"));
    window->ShowMessage(c.clear, QStringLiteral("finished the Updated.\r\n"));
    EXPECT_EQ(Text(QStringLiteral("info")), c.expected);
  }
}

// Puts the two key file controls into the state opposite to the one requested before each call,
// since a call that wrongly reached them would otherwise go unnoticed. Frame1 and the setting
// fields are the contrast: they must follow the call both times.
TEST_F(ServicesTest, SetControlsEnabledLeavesTheLanguageControlsAlone) {
  Open();
  auto* keyFile = Find(QStringLiteral("txtKeyFile"));
  auto* select = Find(QStringLiteral("Command15"));

  // As the "Others" option leaves them.
  keyFile->setEnabled(true);
  select->setEnabled(true);
  window->SetControlsEnabled(false);
  EXPECT_TRUE(OwnEnabled(keyFile));
  EXPECT_TRUE(OwnEnabled(select));
  EXPECT_FALSE(OwnEnabled(Find(QStringLiteral("Frame1"))));
  // A setting field is switched like any other control.
  EXPECT_FALSE(OwnEnabled(Find(QStringLiteral("uxJisStart"))));
  EXPECT_FALSE(OwnEnabled(Find(QStringLiteral("package_prefix_01"))));
  // In Qt, isEnabled is also false when a parent is disabled, so this shows that neither the
  // button nor anything around it was switched off.
  EXPECT_TRUE(Find(QStringLiteral("Command14"))->isEnabled());

  // As the "English" option leaves them.
  keyFile->setEnabled(false);
  select->setEnabled(false);
  window->SetControlsEnabled(true);
  EXPECT_FALSE(OwnEnabled(keyFile));
  EXPECT_FALSE(OwnEnabled(select));
  EXPECT_TRUE(OwnEnabled(Find(QStringLiteral("Frame1"))));
  // Holds only if the field's parents have been enabled again along with the field itself.
  EXPECT_TRUE(Find(QStringLiteral("uxJisStart"))->isEnabled());
}

// Goes through a full off and on cycle, because a call that also set visibility or restarted and
// stopped timers could do so in either direction. The button must end enabled yet still hidden,
// and the start-up timer must still be running.
TEST_F(ServicesTest, SetControlsEnabledNeitherShowsTheHiddenButtonNorTouchesTheTimer) {
  Open();
  window->SetControlsEnabled(false);
  window->SetControlsEnabled(true);
  EXPECT_FALSE(Find(QStringLiteral("DownLanguage"))->isVisible());
  EXPECT_TRUE(Find(QStringLiteral("DownLanguage"))->isEnabled());
  EXPECT_TRUE(StartUpTimer()->isActive());
}

TEST_F(ServicesTest, ClearSettingFieldsEmptiesTheTwentySixFieldsOnly) {
  Open();
  // Gives each field some text first, so that a field found empty afterwards was emptied by the
  // call and not empty from the start.
  for (const char* name : kSettingFields) window->SetControlText(Find(name), QStringLiteral("7"));
  window->ShowMessage(true, QStringLiteral("Device Found\r\n"));
  // These selections are changed before the clearing so that a call which reset them would show as
  // a different index.
  Find<QComboBox>(QStringLiteral("output_order"))->setCurrentIndex(3);
  Find<QComboBox>(QStringLiteral("tk2_mode"))->setCurrentIndex(1);
  Find<QRadioButton>(QStringLiteral("language(1)"))->setChecked(true);
  // Read after the language option is set, so that any change this option makes to the key file is
  // already included in the comparison.
  const QString keyFile = Text(QStringLiteral("txtKeyFile"));

  window->ClearSettingFields();

  for (const char* name : kSettingFields) EXPECT_EQ(Text(name), "") << name;
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), keyFile);
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(Text(QStringLiteral("Command15")), "Select...");
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("output_order"))->currentIndex(), 3);
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("tk2_mode"))->currentIndex(), 1);
  // This test never sets jis2_mode or the read mode, so these checks compare with the state the
  // window opened in.
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("jis2_mode"))->currentText(), "Enable");
  EXPECT_TRUE(Find<QRadioButton>(QStringLiteral("language(1)"))->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(QStringLiteral("uxJisReadMode(1)"))->isChecked());

  // Counts over the window's own list of controls, which catches a tagged field that is missing
  // from the names above. A control without a Tag gives an empty string and is not counted.
  int tagged = 0;
  for (const QObject* control : window->Controls()) {
    if (control->property("Tag").toString() == "x")
      ++tagged;
  }
  EXPECT_EQ(tagged, 26);
}

}  // namespace
}  // namespace krv::test
