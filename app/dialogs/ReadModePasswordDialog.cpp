// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/ReadModePasswordDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs/DialogFit.h"
#include "app/dialogs/PasswordBox.h"

namespace krv {
namespace {

// Asks for the password that allows a read mode update. The constructor builds the controls and
// has the store load the current password; OK lets the store judge the typed text and either
// closes with bOK set or reports the error and stays open. The remaining button gives up this
// dialog and starts a password change with the same store, dialogs and prompter.
QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption,
                       const QString& toolTip) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(toolTip);
  return button;
}

}  // namespace

ReadModePasswordDialog::ReadModePasswordDialog(Jis2PasswordStore& store, Prompter& prompter,
                                               Jis2Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), store_(store), prompter_(prompter), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmJisPassword"));
  setWindowTitle(QStringLiteral("JIS2 Update read mode"));

  passwordLabel_ = new QLabel(QStringLiteral("Password:"), this);
  passwordLabel_->setObjectName(QStringLiteral("Label1"));
  passwordBox_ = MakePasswordBox(this);
  passwordBox_->setObjectName(QStringLiteral("txtPassword"));
  passwordBox_->setToolTip(QStringLiteral("please input password."));
  passwordLabel_->setBuddy(passwordBox_);
  changePasswordButton_ = AddButton(this, "cmdChangePwd", QStringLiteral("Password :"),
                                    QStringLiteral("Reset password"));
  btnCancel_ = AddButton(this, "btnCancel", QStringLiteral("Cancel"),
                         QStringLiteral("Cancel update read mode."));
  btnOK_ = AddButton(this, "btnOK", QStringLiteral("OK"), QStringLiteral("Update read mode."));
  btnOK_->setDefault(true);

  auto* layout = new QGridLayout(this);
  layout->addWidget(passwordLabel_, 0, 0);
  // The box spans columns 1 and 2, so it ends level with the OK button two rows below.
  layout->addWidget(passwordBox_, 0, 1, 1, 2);
  layout->addWidget(changePasswordButton_, 1, 0);
  layout->addWidget(btnCancel_, 1, 1);
  layout->addWidget(btnOK_, 1, 2);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FitDialog(*this);

  connect(btnOK_, &QPushButton::clicked, this, &ReadModePasswordDialog::OkClicked);
  connect(btnCancel_, &QPushButton::clicked, this, &ReadModePasswordDialog::CancelClicked);
  connect(changePasswordButton_, &QPushButton::clicked, this,
          &ReadModePasswordDialog::ChangePasswordClicked);
  Load();
}

// Runs as the constructor's last step, so the store has loaded the password before a click on OK
// can ask for its verdict.
void ReadModePasswordDialog::Load() {
  bOK = false;
  store_.LoadCurrentPassword();
}

void ReadModePasswordDialog::OkClicked() {
  if (store_.AcceptsReadModePassword(passwordBox_->text().toStdString())) {
    bOK = true;
    accept();
    return;
  }
  prompter_.MessageBox(std::string(kPasswordError), std::string(kJis2MessageCaption),
                       MessageIcon::None, MessageButtons::Ok);
  // The refused text stays selected, so the next attempt overwrites it.
  passwordBox_->selectAll();
  passwordBox_->setFocus();
  bOK = false;
}

void ReadModePasswordDialog::CancelClicked() {
  bOK = false;
  reject();
}

void ReadModePasswordDialog::ChangePasswordClicked() {
  // This dialog is done whatever the change gives: the operator starts "Change mode..." again
  // with the new password.
  reject();
  // reject() hides the dialog and tells its modal loop to end, but exec() returns only after this
  // slot does. The members used here are therefore still alive, and the caller sees bOK, still
  // false, once this call is over.
  RunPasswordChange(dialogs_, store_, prompter_);
}

}  // namespace krv
