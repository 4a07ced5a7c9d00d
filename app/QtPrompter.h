// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include "files/Prompter.h"

namespace krv {

// Asks the operator with Qt's modal message boxes and file dialogs, centred over the main window
// once it is set.
class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  MessageAnswer MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override;
  std::optional<std::string> OpenFileDialog(const FileDialog& dialog) override;
  std::optional<std::string> SaveFileDialog(const FileDialog& dialog) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace krv
