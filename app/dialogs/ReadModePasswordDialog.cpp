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

  Label1_ = new QLabel(QStringLiteral("Password:"), this);
  Label1_->setObjectName(QStringLiteral("Label1"));
  txtPassword_ = MakePasswordBox(this);
  txtPassword_->setObjectName(QStringLiteral("txtPassword"));
  txtPassword_->setToolTip(QStringLiteral("please input password."));
  Label1_->setBuddy(txtPassword_);
  cmdChangePwd_ = AddButton(this, "cmdChangePwd", QStringLiteral("Password :"),
                            QStringLiteral("Reset password"));
  btnCancel_ = AddButton(this, "btnCancel", QStringLiteral("Cancel"),
                         QStringLiteral("Cancel update read mode."));
  btnOK_ = AddButton(this, "btnOK", QStringLiteral("OK"), QStringLiteral("Update read mode."));
  btnOK_->setDefault(true);

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label1_, 0, 0);
  layout->addWidget(txtPassword_, 0, 1, 1, 2);
  layout->addWidget(cmdChangePwd_, 1, 0);
  layout->addWidget(btnCancel_, 1, 1);
  layout->addWidget(btnOK_, 1, 2);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FitDialog(*this);

  connect(btnOK_, &QPushButton::clicked, this, &ReadModePasswordDialog::OkClicked);
  connect(btnCancel_, &QPushButton::clicked, this, &ReadModePasswordDialog::CancelClicked);
  connect(cmdChangePwd_, &QPushButton::clicked, this,
          &ReadModePasswordDialog::ChangePasswordClicked);
  Load();
}

void ReadModePasswordDialog::Load() {
  bOK = false;
  store_.LoadCurrentPassword();
}

void ReadModePasswordDialog::OkClicked() {
  if (store_.AcceptsReadModePassword(txtPassword_->text().toStdString())) {
    bOK = true;
    accept();
    return;
  }
  prompter_.MessageBox(std::string(kPasswordError), std::string(kJis2MessageCaption),
                       MessageIcon::None, MessageButtons::Ok);
  txtPassword_->selectAll();
  txtPassword_->setFocus();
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
  RunPasswordChange(dialogs_, store_, prompter_);
}

}  // namespace krv
