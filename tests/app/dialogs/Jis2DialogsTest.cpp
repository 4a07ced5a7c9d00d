// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/ChangePasswordDialog.h"
#include "app/dialogs/QtJis2Dialogs.h"
#include "app/dialogs/ReadModePasswordDialog.h"
#include "tests/app/dialogs/DialogDriver.h"
#include "tests/jis2lock/Jis2TestSupport.h"
#include "tests/jis2lock/KnownPasswords.h"
#include "tests/support/ScriptedPrompter.h"

namespace krv::test {
namespace {

// Plays an operator at the JIS2 password dialogs, with real widgets, an in-memory password entry
// and a prompter that records messages. A test first queues its steps in the driver, then shows a
// dialog, and the driver takes one step for each dialog that comes up. Afterwards the test checks
// the returned answer, the messages, the names of the dialogs shown and what was written to the
// entry. The steps have to be queued before the show call, because that call returns only when the
// dialogs are done.
const QString kDefault = QString::fromLatin1(kTestDefaultPassword);
const QString kMaster = QString::fromLatin1(kTestMasterPassword);

// Reports a missing control without ending the test and returns null, so a caller that can go on
// without the control checks the pointer itself.
template <class Control>
Control* Child(const QWidget& dialog, const char* name) {
  auto* control = dialog.findChild<Control*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

struct ExpectedControl {
  const char* name;
  const char* text;
  const char* toolTip;
};

// Compares the tool tip of each control found, but the text only for labels and push buttons. The
// empty text listed for an input box is not compared with anything.
void ExpectControls(const QWidget& dialog, const std::vector<ExpectedControl>& controls) {
  for (const ExpectedControl& expected : controls) {
    SCOPED_TRACE(expected.name);
    const QWidget* control = Child<QWidget>(dialog, expected.name);
    if (!control)
      continue;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
      EXPECT_EQ(label->text().toStdString(), expected.text);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
      EXPECT_EQ(button->text().toStdString(), expected.text);
    }
    EXPECT_EQ(control->toolTip().toStdString(), expected.toolTip);
  }
}

// displayText() is what the box draws, while text() would still give "abc". The box is emptied
// again so that the sample does not stay in the dialog.
void ExpectMasked(QLineEdit* box) {
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->echoMode(), QLineEdit::Password);
  box->setText(QStringLiteral("abc"));
  EXPECT_EQ(box->displayText(), QStringLiteral("***"));
  box->clear();
}

// Members are built in the order they are declared: dialogs needs the prompter, and the driver
// hooks itself into dialogs, so the driver comes last.
class Jis2DialogsTest : public ::testing::Test {
 protected:
  // Builds a new store for each call. A password changed in one call reaches the next only through
  // the shared entry, as it would after a restart.
  bool ShowPasswordDialog() {
    Jis2PasswordStore store(entry, builtIns, prompter);
    return dialogs.ShowPasswordDialog(store);
  }
  // Returns the messages since the start of the test, not just those of the last dialog, and
  // checks on the way that each has the same caption and a single OK button.
  std::vector<std::string> MessagesShown() const {
    std::vector<std::string> texts;
    for (const auto& asked : prompter.asked) {
      EXPECT_EQ(asked.caption, "USB");
      EXPECT_EQ(asked.buttons, MessageButtons::Ok);
      texts.push_back(asked.text);
    }
    return texts;
  }
  std::vector<QString> Shown(std::initializer_list<const char*> names) const {
    std::vector<QString> list;
    for (const char* name : names) list.push_back(QString::fromLatin1(name));
    return list;
  }

  ScriptedPrompter prompter;
  MemoryPasswordEntry entry;
  BuiltInPasswords builtIns = TestBuiltIns();
  QtJis2Dialogs dialogs{nullptr, prompter};
  DialogDriver driver{dialogs};
};

TEST_F(Jis2DialogsTest, PasswordDialogShowsItsControls) {
  Jis2PasswordStore store(entry, builtIns, prompter);
  // The dialog is only built here, not run, so the driver needs no step.
  ReadModePasswordDialog dialog(store, prompter, dialogs);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("JIS2 Update read mode"));
  EXPECT_FALSE(dialog.bOK);
  ExpectControls(dialog, {{"Label1", "Password:", ""},
                          {"txtPassword", "", "please input password."},
                          {"cmdChangePwd", "Password :", "Reset password"},
                          {"btnCancel", "Cancel", "Cancel update read mode."},
                          {"btnOK", "OK", "Update read mode."}});
  ExpectMasked(Child<QLineEdit>(dialog, "txtPassword"));
}

TEST_F(Jis2DialogsTest, ChangePasswordDialogShowsItsControls) {
  ChangePasswordDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Jis2 Change Password"));
  EXPECT_FALSE(dialog.accepted);
  EXPECT_TRUE(dialog.oldPassword.isEmpty());
  EXPECT_TRUE(dialog.newPassword.isEmpty());
  ExpectControls(dialog, {{"Label1", "Old Password:", ""},
                          {"txtOldPwd", "", ""},
                          {"Label2", "New Password:", ""},
                          {"txtNewPwd", "", ""},
                          {"btnCancel", "Cancel", "Cancel change password."},
                          {"btnOK", "OK", "change password."}});
  ExpectMasked(Child<QLineEdit>(dialog, "txtOldPwd"));
  ExpectMasked(Child<QLineEdit>(dialog, "txtNewPwd"));
}

TEST_F(Jis2DialogsTest, PasswordDialogEndsWithoutAPasswordOnCancelOrItsFrame) {
  const DialogDriver::Step steps[] = {
      DialogDriver::Press("btnCancel"),
      [](QDialog& dialog) {
        // A valid password is typed before the frame is closed, so the refusal can come only from
        // the way of closing.
        DialogDriver::Type(dialog, "txtPassword", kDefault);
        dialog.close();
      },
  };
  for (const auto& step : steps) {
    driver.steps = {step};
    EXPECT_FALSE(ShowPasswordDialog());
  }
  EXPECT_TRUE(MessagesShown().empty());
}

TEST_F(Jis2DialogsTest, PasswordDialogAcceptsTheCurrentPasswordAndTheMasterInAnyCase) {
  for (const QString& typed : {kDefault, kMaster, kMaster.toUpper(), QStringLiteral("OpEnSeZ")}) {
    // If a password were refused, the dialog would stay open, and the driver would report that and
    // reject it rather than hang.
    driver.steps = {DialogDriver::Enter(typed)};
    EXPECT_TRUE(ShowPasswordDialog()) << typed.toStdString();
  }
  EXPECT_TRUE(MessagesShown().empty());
}

TEST_F(Jis2DialogsTest, ARefusedPasswordIsSelectedForAnotherTry) {
  // All the tries belong to one step because a refusal leaves the dialog open. The empty text is
  // refused like the others, and the last entry is correct, since a step must end with its dialog
  // closed.
  driver.steps = {[](QDialog& dialog) {
    auto* box = Child<QLineEdit>(dialog, "txtPassword");
    for (const QString& typed :
         {kDefault + QLatin1Char('9'), QString(), kDefault + QLatin1Char('x')}) {
      DialogDriver::Type(dialog, "txtPassword", typed);
      DialogDriver::Click(dialog, "btnOK");
      EXPECT_TRUE(dialog.isVisible());
      // With the refused text selected and the focus in the box, the operator's next key replaces
      // it.
      EXPECT_EQ(box->selectedText(), typed);
      EXPECT_EQ(dialog.focusWidget(), box);
    }
    DialogDriver::Enter(kDefault)(dialog);
  }};
  EXPECT_TRUE(ShowPasswordDialog());
  EXPECT_EQ(MessagesShown(), (std::vector<std::string>(3, "Password Error!")));
}

TEST_F(Jis2DialogsTest, ChangePasswordAsksAgainAfterEachFailureUntilCancel) {
  driver.steps = {
      DialogDriver::Press("cmdChangePwd"),
      DialogDriver::ChangeTo(kDefault, QStringLiteral("123456789")),
      [](QDialog& dialog) {
        // Each new showing starts with empty boxes, so nothing typed in the refused attempt is
        // carried over.
        EXPECT_TRUE(Child<QLineEdit>(dialog, "txtOldPwd")->text().isEmpty());
        EXPECT_TRUE(Child<QLineEdit>(dialog, "txtNewPwd")->text().isEmpty());
        DialogDriver::ChangeTo(QStringLiteral("wrong"), QStringLiteral("n3w"))(dialog);
      },
      DialogDriver::ChangeTo(kMaster.toUpper(), QStringLiteral("n3w")),
      DialogDriver::Press("btnCancel"),
  };
  EXPECT_FALSE(ShowPasswordDialog());
  // The password dialog comes up once and the change dialog four times, which matches the five
  // queued steps.
  EXPECT_EQ(driver.shown, Shown({"frmJisPassword", "frmJisChangePassword", "frmJisChangePassword",
                                 "frmJisChangePassword", "frmJisChangePassword"}));
  EXPECT_EQ(MessagesShown(),
            (std::vector<std::string>{"Password format error!", "Change password failure!",
                                      "Change password failure!", "Change password failure!"}));
  // None of the attempts may touch the stored password, not even the one that gives the master
  // password as the old one.
  EXPECT_EQ(entry.writes, 0);
}

TEST_F(Jis2DialogsTest, AChangedPasswordOpensTheNextPasswordDialog) {
  driver.steps = {DialogDriver::Press("cmdChangePwd"),
                  DialogDriver::ChangeTo(kDefault, QStringLiteral("n3w"))};
  // A successful change still returns false. The operator has to come back with the new password,
  // which the second half of the test does.
  EXPECT_FALSE(ShowPasswordDialog()) << "the change itself opens nothing";
  EXPECT_EQ(driver.shown, Shown({"frmJisPassword", "frmJisChangePassword"}));
  EXPECT_TRUE(MessagesShown().empty());
  EXPECT_EQ(DecodePassword(entry.text), "n3w");

  // The old password is tried first and leaves the dialog open, then the new one closes it. That
  // one refusal is the only message expected below.
  driver.steps = {[](QDialog& dialog) {
    DialogDriver::Enter(kDefault)(dialog);
    DialogDriver::Enter(QStringLiteral("n3w"))(dialog);
  }};
  EXPECT_TRUE(ShowPasswordDialog());
  EXPECT_EQ(MessagesShown(), (std::vector<std::string>{"Password Error!"}));
}

TEST_F(Jis2DialogsTest, EqualOldAndNewPasswordsSucceedWithNothingStored) {
  driver.steps = {DialogDriver::Press("cmdChangePwd"),
                  DialogDriver::ChangeTo(QStringLiteral("same"), QStringLiteral("same"))};
  EXPECT_FALSE(ShowPasswordDialog());
  // A refused change would bring the change dialog up again, as in the test of failures, so a
  // single showing means that the entry was accepted.
  EXPECT_EQ(driver.shown, Shown({"frmJisPassword", "frmJisChangePassword"}));
  EXPECT_TRUE(MessagesShown().empty());
  EXPECT_EQ(entry.writes, 0);
}

TEST_F(Jis2DialogsTest, ChangePasswordDialogHandsBackWhatWasTyped) {
  // These cases call the change dialog directly, without a store, so only the handing back of the
  // typed text is tested. The accented letter shows that text beyond ASCII comes through whole.
  const struct {
    const char* what;
    DialogDriver::Step step;
    ChangePasswordEntry expected;
  } cases[] = {
      {"OK",
       DialogDriver::ChangeTo(QStringLiteral("old\u00E9"), QStringLiteral("new")),
       {true, "old\u00E9", "new"}},
      {"Cancel",
       [](QDialog& dialog) {
         // Text typed before Cancel must not come back: the expected entry is empty.
         DialogDriver::Type(dialog, "txtOldPwd", QStringLiteral("typed"));
         DialogDriver::Click(dialog, "btnCancel");
       },
       {false, "", ""}},
      {"frame", [](QDialog& dialog) { dialog.close(); }, {false, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver.steps = {c.step};
    const ChangePasswordEntry got = dialogs.ShowChangePasswordDialog();
    EXPECT_EQ(got.accepted, c.expected.accepted);
    EXPECT_EQ(got.oldPassword, c.expected.oldPassword);
    EXPECT_EQ(got.newPassword, c.expected.newPassword);
  }
}

// The shipped hashes, through the real dialog: the master password typed in capitals.
TEST_F(Jis2DialogsTest, TheShippedMasterPasswordOpensTheDialogInCapitals) {
  // Takes effect because ShowPasswordDialog builds its store from this member at each call, so the
  // swap has to come first.
  builtIns = BuiltInPasswords::Shipped();
  const QString master = QString::fromStdString(ShippedMasterPassword());
  driver.steps = {DialogDriver::Enter(master.toUpper())};
  EXPECT_TRUE(ShowPasswordDialog());
  // The first dialog used up its step, so the queue is filled again for the second.
  driver.steps = {DialogDriver::Enter(QString::fromStdString(ShippedDefaultPassword()))};
  EXPECT_TRUE(ShowPasswordDialog());
}

}  // namespace
}  // namespace krv::test
