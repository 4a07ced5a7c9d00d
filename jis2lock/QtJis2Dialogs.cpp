/*
 * Runs the lock's two dialogs modally, each on the stack, and reads its result members after it
 * closes but before it is destroyed.
 */
#include "jis2lock/QtJis2Dialogs.h"

#include <QTimer>

#include "jis2lock/frmJisChangePassword.h"
#include "jis2lock/frmJisPassword.h"

namespace krv {

void QtJis2Dialogs::Run(QDialog& dialog) {
  // exec() blocks, so the hook is queued first and fires inside its event loop.
  if (whileShown)
    QTimer::singleShot(0, &dialog, [this, &dialog] { whileShown(dialog); });
  dialog.exec();
}

bool QtJis2Dialogs::ShowPasswordDialog(Jis2PasswordStore& store) {
  frmJisPassword dialog(store, prompter_, *this, parent_);
  Run(dialog);
  return dialog.bOK;
}

ChangePasswordEntry QtJis2Dialogs::ShowChangePasswordDialog() {
  frmJisChangePassword dialog(parent_);
  Run(dialog);
  return {dialog.m_bOK, dialog.m_sOldPwd.toStdString(), dialog.m_sNewPwd.toStdString()};
}

}  // namespace krv
