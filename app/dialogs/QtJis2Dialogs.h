// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

#include "files/Prompter.h"
#include "jis2lock/ReadModeChange.h"

namespace krv {

// The read-mode lock's real dialogs, shown modally over `parent`.
class QtJis2Dialogs : public Jis2Dialogs {
 public:
  QtJis2Dialogs(QWidget* parent, Prompter& prompter) : parent_(parent), prompter_(prompter) {}

  bool ShowPasswordDialog(Jis2PasswordStore& store) override;
  ChangePasswordEntry ShowChangePasswordDialog() override;

  // Runs inside each dialog's modal loop once it is on screen: tests drive the real dialogs
  // from here instead of waiting for an operator.
  std::function<void(QDialog&)> whileShown;

 private:
  void Run(QDialog& dialog);

  QPointer<QWidget> parent_;
  Prompter& prompter_;
};

}  // namespace krv
