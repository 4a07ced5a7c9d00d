// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtPrompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "app/dialogs/DialogFit.h"

namespace krv {

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Critical:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok:
      break;
  }
  return QMessageBox::Ok;
}

// "(*.MAP)|*.map|(*.*)|*.*" becomes Qt's "(*.MAP) (*.map)" and "(*.*) (*)" entries.
QStringList ToQtFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (pattern == QStringLiteral("*.*"))
      pattern = QStringLiteral("*");
    filters << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return filters;
}

std::optional<std::string> RunFileDialog(QWidget* parent, const Prompter::FileDialog& request,
                                         QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString::fromStdString(request.title),
                     QString::fromStdString(request.initialFolder));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(ToQtFilters(request.filter));
  if (!request.fileName.empty())
    dialog.selectFile(QString::fromStdString(request.fileName));
  // Qt's own file dialog sizes itself for a roomy screen: on a small or highly scaled one its
  // type list and buttons would lie below the edge.
  FitSizedDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::optional<std::string> QtPrompter::OpenFileDialog(const FileDialog& dialog) {
  return RunFileDialog(parent_, dialog, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtPrompter::SaveFileDialog(const FileDialog& dialog) {
  return RunFileDialog(parent_, dialog, QFileDialog::AcceptSave);
}

MessageAnswer QtPrompter::MessageBox(const std::string& text, const std::string& caption,
                                     MessageIcon icon, MessageButtons buttons) {
  QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  ToQtButtons(buttons), parent_);
  // Texts carry file names, reader paths and what readers and files hold: markup in them is
  // shown as typed, never obeyed (a heading, a line of its own that looks like the program's).
  box.setTextFormat(Qt::PlainText);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    default:
      // Closed by its frame: a box with only OK has nothing else to mean.
      return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
  }
}

}  // namespace krv
