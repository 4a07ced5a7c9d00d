// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;

namespace krv {

// The ASCII Table: inserts hex tokens for the control characters 0x00 to 0x1F into a copy of a
// setting text field's text, which the command takes back only when the operator chooses OK.
class AsciiTableDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kCodeCount = 32;

  explicit AsciiTableDialog(QWidget* parent = nullptr);

  // True only when the dialog was closed with OK; Message is the box's text at that moment.
  bool IsOK() const { return accepted_; }
  const QString& Message() const { return message_; }

  // The text the dialog starts with, the caret at its start, so that a token button pressed before
  // the operator clicks into the box inserts there.
  void SetStartText(const QString& text);

 private:
  void Load();
  void BuildControls();
  void CodeButtonClicked(int index);
  void OkClicked();

  QPlainTextEdit* messageBox_ = nullptr;
  bool accepted_ = false;
  QString message_;
};

// How the ASCII Table command shows its dialog and waits until it is closed. The program shows it
// modally; tests drive its buttons instead, so that none of them waits on a modal dialog.
using ShowAsciiTable = std::function<void(AsciiTableDialog&)>;
void ShowAsciiTableModally(AsciiTableDialog& dialog);

// The ASCII Table command on a setting text field: the dialog opens with the field's text, and
// the field takes the dialog's text only when it is closed with OK.
void RunAsciiTable(QPlainTextEdit& field, QWidget* parent, const ShowAsciiTable& show);

}  // namespace krv
