// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <string>

#include "tests/app/AppFixture.h"
#include "tests/app/dialogs/DialogDriver.h"
#include "tests/jis2lock/Jis2TestSupport.h"
#include "tests/jis2lock/KnownPasswords.h"

namespace krv::test {
namespace {

using namespace std::string_literals;

// Drives the read-mode frame of the main window and checks what a change writes to the simulated
// reader, shows in the pane and keeps in the store. The fixture puts a marker into string slot 13
// of the reader, so a change that was cancelled or failed leaves the marker standing. A test sets
// up scripted dialogs, or steps for the real ones, before it clicks the change button, as the
// results are checked right after that click. The start code box is shared state: an operator's
// choice of a mode empties it, a form shown by the program fills it.
const QString kStart = QStringLiteral("uxJisStart");
const QString kLockOff = QStringLiteral("uxJisReadMode(0)");
const QString kLock = QStringLiteral("uxJisReadMode(1)");
const QString kChangeMode = QStringLiteral("uxJisChangeMode");

class Jis2WindowTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    host.addReader();
    StartUp();
    lock().SetSystemSettingsFile(temp.filePath(QStringLiteral("system/USB.ini")));
    // Set after StartUp, so nothing the start-up does to the slot can replace the marker.
    host.reader()->strings[13] = "unchanged";
  }
  ReadModeLock& lock() { return window->JisReadModeLock(); }
  void SetStart(const QString& text) { Find<QLineEdit>(kStart)->setText(text); }
  std::string Written() const { return host.reader()->strings[13]; }
  QString Pane() const { return Text(QStringLiteral("info")); }
};

TEST_F(Jis2WindowTest, TheFrameStartsWithLockAndTheInitialStartCode) {
  EXPECT_TRUE(Find<QRadioButton>(kLock)->isChecked());
  EXPECT_EQ(Text(kStart), QStringLiteral("0000"));
  EXPECT_EQ(Text(kChangeMode), QStringLiteral("Change mode..."));
}

// The slot receives one mode byte, 1 for lock and 0 for lock off, followed by the translated start
// code: "<CR>" becomes the two bytes 0D 0A, an empty box adds nothing. The s suffix keeps the
// leading zero byte, which would end a plain C string.
TEST_F(Jis2WindowTest, ChangeModeWritesTheSelectedModeAndStartCode) {
  ScriptedJis2Dialogs dialogs(prompter);
  lock().UseDialogs(&dialogs);
  const struct {
    const QString& option;
    QString start;
    std::string written;
  } cases[] = {
      {kLock, QString(), "\x01"s},
      {kLockOff, QStringLiteral("<CR>"), "\x00\r\n"s},
  };
  for (const auto& c : cases) {
    // The option comes before the start code, because the click empties the box.
    Click(c.option);
    SetStart(c.start);
    dialogs.passwordScripts.push_back({{ShippedDefaultPassword()}});
    Click(kChangeMode);
    EXPECT_EQ(Written(), c.written);
    EXPECT_EQ(Pane(), QStringLiteral("finish the change read mode."));
  }
}

TEST_F(Jis2WindowTest, CancelWritesNothingAndLeavesThePaneAsItWas) {
  DialogDriver driver(lock().RealDialogs());
  driver.steps = {DialogDriver::Press("btnCancel")};
  window->ShowMessage(true, QStringLiteral("before"));
  Click(kChangeMode);
  EXPECT_EQ(driver.shown, std::vector<QString>{QStringLiteral("frmJisPassword")});
  EXPECT_EQ(Written(), "unchanged");
  EXPECT_EQ(Pane(), QStringLiteral("before"));
}

TEST_F(Jis2WindowTest, AFailedWriteIsToldAndNoEndLineIsShown) {
  DialogDriver driver(lock().RealDialogs());
  driver.steps = {DialogDriver::Enter(QString::fromStdString(ShippedDefaultPassword()))};
  window->ShowMessage(true, QStringLiteral("before"));
  host.failNth(HidCall::SetFeature, 1);
  Click(kChangeMode);
  EXPECT_EQ(Written(), "unchanged");
  EXPECT_EQ(Pane(), QStringLiteral("before"));
  ASSERT_FALSE(prompter.asked.empty());
  // rfind from position 0 can match only at the very beginning, so this demands that the text
  // starts with the sentence and leaves its ending open.
  EXPECT_EQ(prompter.asked.back().text.rfind("The read mode was not written to the reader.", 0),
            0u);
}

TEST_F(Jis2WindowTest, APasswordChangedThroughTheWindowIsKeptScrambledForTheUser) {
  DialogDriver driver(lock().RealDialogs());
  driver.steps = {DialogDriver::Press("cmdChangePwd"),
                  DialogDriver::ChangeTo(QString::fromStdString(ShippedDefaultPassword()),
                                         QStringLiteral("n3w"))};
  Click(kChangeMode);
  EXPECT_EQ(Written(), "unchanged") << "a change of password writes nothing to the reader";

  const QString stored =
      QString::fromStdString(store->Read("KeyCode", "JIS2PWD").text.value_or(""));
  EXPECT_EQ(DecodePassword(stored.toStdString()), "n3w");
  EXPECT_FALSE(stored.contains(QStringLiteral("n3w")));

  // The second round proves that the new password opens the lock.
  driver.steps = {DialogDriver::Enter(QStringLiteral("n3w"))};
  Click(kChangeMode);
  // The literal is split because a hex escape takes in each hex digit that follows: "\x010000"
  // would be one escape. No option was clicked here, so the initial "0000" follows the mode byte.
  EXPECT_EQ(Written(),
            "\x01"s
            "0000");
}

TEST_F(Jis2WindowTest, TheOperatorsChoiceOfAModeEmptiesTheStartCode) {
  // Lock stands twice on purpose: the last click hits an option that is already checked, and must
  // empty the box too.
  for (const QString& option : {kLockOff, kLock, kLock}) {
    SetStart(QStringLiteral("1234"));
    Click(option);
    EXPECT_EQ(Text(kStart), QString()) << option.toStdString();
  }
  Click(kLockOff);
  SetStart(QStringLiteral("99"));
  EXPECT_EQ(Text(kStart), QStringLiteral("99")) << "a code typed after the choice stays";
}

// A screen reader checks an option with its Toggle action, which is no click; it is the
// operator's choice all the same.
TEST_F(Jis2WindowTest, AnOptionCheckedThroughTheAccessibilityToggleEmptiesTheStartCode) {
  // Lock is checked at the start, so this order makes both toggles act on an unchecked option.
  for (const QString& option : {kLockOff, kLock}) {
    SetStart(QStringLiteral("1234"));
    Toggle(option);
    EXPECT_TRUE(Find<QRadioButton>(option)->isChecked()) << option.toStdString();
    EXPECT_EQ(Text(kStart), QString()) << option.toStdString();
  }
}

// A settings file or a read-back selects the option and then sets its own start code; the
// selection alone must not touch the box.
TEST_F(Jis2WindowTest, SelectingAnOptionFromTheProgramKeepsTheStartCode) {
  // Starting from the form the window shows now leaves the other fields as they are. The two
  // rounds go to lock off and back to lock, so each one really changes the selection.
  SettingsForm form = window->ReadSettingsForm();
  form.readMode = 0;
  form[SettingField::Jis2StartCode] = "5678";
  window->ShowSettingsForm(form);
  EXPECT_TRUE(Find<QRadioButton>(kLockOff)->isChecked());
  EXPECT_EQ(Text(kStart), QStringLiteral("5678"));

  form = window->ReadSettingsForm();
  form.readMode = 1;
  form[SettingField::Jis2StartCode] = "ABCD";
  window->ShowSettingsForm(form);
  EXPECT_TRUE(Find<QRadioButton>(kLock)->isChecked());
  EXPECT_EQ(Text(kStart), QStringLiteral("ABCD"));
}

TEST_F(Jis2WindowTest, ChangeModeWaitsForARunningCommand) {
  ScriptedJis2Dialogs dialogs(prompter);
  lock().UseDialogs(&dialogs);
  // The click comes from inside the running command; it must open no password dialog and leave the
  // slot alone.
  window->RunCommand([this] { Click(kChangeMode); });
  EXPECT_EQ(dialogs.passwordDialogsShown, 0);
  EXPECT_EQ(Written(), "unchanged");
}

}  // namespace
}  // namespace krv::test
