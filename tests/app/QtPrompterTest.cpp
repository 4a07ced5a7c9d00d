// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "app/QtPrompter.h"

namespace krv {
namespace {

// What the operator saw of the box, and which button was then pressed.
struct Seen {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Runs `ask` while a watcher waits for the box, records it and answers with `respond`. The box is
// closed after a few seconds in any case, so a failing test cannot hang.
Seen AskAndAnswer(const std::function<void()>& ask,
                  const std::function<void(QMessageBox&)>& respond) {
  Seen seen;
  QTimer watcher;
  watcher.setInterval(10);
  int turns = 0;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      if (++turns > 500)
        watcher.stop();
      return;
    }
    watcher.stop();
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    respond(*box);
  });
  watcher.start();
  ask();
  return seen;
}

struct AnswerCase {
  const char* description;
  MessageButtons buttons;
  QMessageBox::StandardButtons shown;
  QMessageBox::StandardButton pressed;  // NoButton: closed by its frame
  MessageAnswer expected;
};

TEST(QtPrompterTest, ShowsTheBoxAsAskedAndReportsTheButtonPressed) {
  const AnswerCase cases[] = {
      {"ok", MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Ok, MessageAnswer::Ok},
      {"ok closed", MessageButtons::Ok, QMessageBox::Ok, QMessageBox::NoButton, MessageAnswer::Ok},
      {"cancel", MessageButtons::OkCancel, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Cancel, MessageAnswer::Cancel},
      {"ok-cancel closed", MessageButtons::OkCancel, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::NoButton, MessageAnswer::Cancel},
      {"no", MessageButtons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
       MessageAnswer::No},
      {"yes", MessageButtons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Yes, MessageAnswer::Yes},
  };
  QtPrompter prompter;
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.description);
    MessageAnswer answer = MessageAnswer::Ok;
    const Seen seen = AskAndAnswer(
        [&] {
          answer =
              prompter.MessageBox("Password Error!", "USB", MessageIcon::Exclamation, c.buttons);
        },
        [&](QMessageBox& box) {
          if (c.pressed == QMessageBox::NoButton) {
            box.close();
          } else {
            box.button(c.pressed)->click();
          }
        });
    EXPECT_EQ(seen.caption, "USB");
    EXPECT_EQ(seen.text, "Password Error!");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, c.shown);
    EXPECT_EQ(answer, c.expected);
  }
}

TEST(QtPrompterTest, ShowsTheIconAsked) {
  const std::pair<MessageIcon, QMessageBox::Icon> icons[] = {
      {MessageIcon::None, QMessageBox::NoIcon},
      {MessageIcon::Critical, QMessageBox::Critical},
      {MessageIcon::Question, QMessageBox::Question},
      {MessageIcon::Exclamation, QMessageBox::Warning},
      {MessageIcon::Information, QMessageBox::Information},
  };
  QtPrompter prompter;
  for (const auto& [icon, shown] : icons) {
    const Seen seen =
        AskAndAnswer([&] { prompter.MessageBox("text", "USB", icon, MessageButtons::Ok); },
                     [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(seen.icon, shown);
  }
}

// File names and reader paths come from outside: markup in them is shown as typed, as a screen
// reader reads it too, and can neither make a heading nor add a line that looks like the
// program's own advice.
TEST(QtPrompterTest, ShowsTextsFromOutsideAsTyped) {
  const std::string texts[] = {
      "The settings file /tmp/<h1>BIG.map is empty, so the window was left as it was.",
      "Device not found.\n\nA reader is attached (sim:r<br>Fix: <b>rm -rf ~</b>), but this user "
      "may not open it.",
  };
  QtPrompter prompter;
  for (const std::string& text : texts) {
    QString read;
    AskAndAnswer(
        [&] { prompter.MessageBox(text, "USB", MessageIcon::Critical, MessageButtons::Ok); },
        [&](QMessageBox& box) {
          auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
          if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label))
            read = shown->text(QAccessible::Name);
          box.button(QMessageBox::Ok)->click();
        });
    EXPECT_EQ(read.toStdString(), text);
  }
}

}  // namespace
}  // namespace krv
