// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace krv {

// The change-password dialog: only collects the two texts; ChangePassword judges them.
class ChangePasswordDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ChangePasswordDialog(QWidget* parent = nullptr);

  // True only when the dialog closed with OK; the texts are what the operator typed.
  bool accepted = false;
  QString oldPassword;
  QString newPassword;

 private:
  void Load();
  void OkClicked();
  void CancelClicked();

  QLineEdit* oldPasswordBox_ = nullptr;
  QLineEdit* newPasswordBox_ = nullptr;
};

}  // namespace krv
