// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <deque>
#include <functional>

#include "app/dialogs/QtJis2Dialogs.h"

namespace krv::test {

// Plays an operator at the real dialogs: each dialog that comes up takes the next step, which
// must close it (a step may try several passwords first). The names of the dialogs shown are
// kept in order.
class DialogDriver {
 public:
  using Step = std::function<void(QDialog&)>;

  explicit DialogDriver(QtJis2Dialogs& dialogs) {
    dialogs.whileShown = [this](QDialog& dialog) { Play(dialog); };
  }

  static void Type(QDialog& dialog, const char* box, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(box));
    ASSERT_NE(edit, nullptr) << box;
    edit->setText(text);
  }
  static void Click(QDialog& dialog, const char* button) {
    auto* push = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(push, nullptr) << button;
    push->click();
  }
  // A password dialog step: types the password and clicks OK.
  static Step Enter(const QString& password) {
    return [password](QDialog& dialog) {
      Type(dialog, "txtPassword", password);
      Click(dialog, "btnOK");
    };
  }
  // A change-password dialog step: types both and clicks OK.
  static Step ChangeTo(const QString& oldPwd, const QString& newPwd) {
    return [oldPwd, newPwd](QDialog& dialog) {
      Type(dialog, "txtOldPwd", oldPwd);
      Type(dialog, "txtNewPwd", newPwd);
      Click(dialog, "btnOK");
    };
  }
  static Step Press(const char* button) {
    return [button](QDialog& dialog) { Click(dialog, button); };
  }

  std::deque<Step> steps;
  std::vector<QString> shown;

 private:
  void Play(QDialog& dialog) {
    shown.push_back(dialog.objectName());
    if (steps.empty()) {
      ADD_FAILURE() << "no step for " << dialog.objectName().toStdString();
    } else {
      const Step step = steps.front();
      steps.pop_front();
      step(dialog);
    }
    // A dialog left open would wait for an operator who never comes.
    if (dialog.isVisible()) {
      ADD_FAILURE() << dialog.objectName().toStdString() << " left open";
      dialog.reject();
    }
  }
};

}  // namespace krv::test
