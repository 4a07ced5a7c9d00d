// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/ChangePasswordDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs/DialogFit.h"
#include "app/dialogs/PasswordBox.h"

namespace krv {
namespace {

// Collects an old and a new password in two masked boxes. AddPasswordRow builds each labelled row,
// the constructor sets the rows above the buttons, and OK copies both boxes into the public fields
// before the dialog closes. The caller reads the fields after that and has to look at accepted
// first, because a cancelled dialog leaves both texts empty.
QLineEdit* AddPasswordRow(QDialog* dialog, QGridLayout* layout, int row, const char* labelName,
                          const QString& caption, const char* boxName) {
  auto* label = new QLabel(caption, dialog);
  label->setObjectName(QString::fromLatin1(labelName));
  QLineEdit* box = MakePasswordBox(dialog);
  box->setObjectName(QString::fromLatin1(boxName));
  label->setBuddy(box);
  layout->addWidget(label, row, 0);
  layout->addWidget(box, row, 1);
  return box;
}

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmJisChangePassword"));
  setWindowTitle(QStringLiteral("Jis2 Change Password"));

  auto* layout = new QGridLayout(this);
  oldPasswordBox_ =
      AddPasswordRow(this, layout, 0, "Label1", QStringLiteral("Old Password:"), "txtOldPwd");
  newPasswordBox_ =
      AddPasswordRow(this, layout, 1, "Label2", QStringLiteral("New Password:"), "txtNewPwd");

  auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setToolTip(QStringLiteral("Cancel change password."));
  auto* btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setToolTip(QStringLiteral("change password."));
  // Cancel is created first, and Qt would otherwise let Enter in a password box press the first
  // auto-default button.
  btnOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOK);
  // Row 2, from column 0, one row high and two columns wide: below both password rows.
  layout->addLayout(buttons, 2, 0, 1, 2);
  // The window follows the layout's size hint, so it shrinks along with the font when FitDialog
  // reduces it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FitDialog(*this);

  connect(btnOK, &QPushButton::clicked, this, &ChangePasswordDialog::OkClicked);
  connect(btnCancel, &QPushButton::clicked, this, &ChangePasswordDialog::CancelClicked);
  Load();
}

void ChangePasswordDialog::Load() {
  accepted = false;
  oldPassword.clear();
  newPassword.clear();
}

void ChangePasswordDialog::OkClicked() {
  newPassword = newPasswordBox_->text();
  oldPassword = oldPasswordBox_->text();
  accepted = true;
  accept();
}

// Escape and the title bar's close box reach reject() without passing through here; accepted is
// then still false from Load().
void ChangePasswordDialog::CancelClicked() {
  accepted = false;
  reject();
}

}  // namespace krv
