// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "files/Prompter.h"
#include "jis2lock/Jis2PasswordStore.h"
#include "jis2lock/ReadModeChange.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace krv {

// The password dialog of "Change mode...": accepts the current or the master password, and leads
// to the change-password dialog.
class ReadModePasswordDialog : public QDialog {
  Q_OBJECT

 public:
  // `dialogs` shows the change-password dialog for "Password :".
  ReadModePasswordDialog(Jis2PasswordStore& store, Prompter& prompter, Jis2Dialogs& dialogs,
                         QWidget* parent = nullptr);

  // True only when the dialog closed with an accepted password.
  bool bOK = false;

 private:
  void Load();
  void OkClicked();
  void CancelClicked();
  void ChangePasswordClicked();

  Jis2PasswordStore& store_;
  Prompter& prompter_;
  Jis2Dialogs& dialogs_;
  QLabel* passwordLabel_ = nullptr;
  QLineEdit* passwordBox_ = nullptr;
  QPushButton* changePasswordButton_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  QPushButton* btnOK_ = nullptr;
};

}  // namespace krv
