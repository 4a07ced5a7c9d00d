// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/QtJis2Dialogs.h"

#include <QTimer>

#include "app/dialogs/ChangePasswordDialog.h"
#include "app/dialogs/ReadModePasswordDialog.h"

namespace krv {

// Shows each dialog modally from the stack and copies its result out before it is destroyed. Run
// queues whileShown on a zero timer ahead of exec(), because exec() blocks and the hook has to
// fire inside its loop.
void QtJis2Dialogs::Run(QDialog& dialog) {
  if (whileShown)
    QTimer::singleShot(0, &dialog, [this, &dialog] { whileShown(dialog); });
  dialog.exec();
}

bool QtJis2Dialogs::ShowPasswordDialog(Jis2PasswordStore& store) {
  ReadModePasswordDialog dialog(store, prompter_, *this, parent_);
  Run(dialog);
  return dialog.bOK;
}

ChangePasswordEntry QtJis2Dialogs::ShowChangePasswordDialog() {
  ChangePasswordDialog dialog(parent_);
  Run(dialog);
  return {dialog.accepted, dialog.oldPassword.toStdString(), dialog.newPassword.toStdString()};
}

}  // namespace krv
