// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "keyboards/SwipeTest.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace krv {

// The swipe test: a box that takes whatever the reader types, Enter and Tab included, and, once
// the keys pause, what arrived compared with what the operator expected, each character that
// differs explained from the reader's table and this computer's keyboard.
class SwipeTestDialog : public QDialog {
  Q_OBJECT

 public:
  // How long the keys must pause for a swipe to have ended. A reader types a whole swipe far
  // faster than anyone types by hand.
  static constexpr int kSwipeEndMilliseconds = 700;

  // `comparison` holds the table and the keyboard; its texts are filled by each swipe.
  // `expected` is the operator's text in the window's notation, kept for the session.
  SwipeTestDialog(SwipeTestCase comparison, QString& expected, QWidget* parent = nullptr);

  // A simulated reader types a swipe into the box through this computer's keyboard: the
  // characters it gives, or a message why it gave none. Without one the button is not shown.
  struct SimulatedSwipe {
    std::u32string typed;
    std::u32string intended;  // what the card and the settings make, for an empty "Expected"
    std::string problem;
  };
  void SetSimulatedSwipe(std::function<SimulatedSwipe()> swipe);

  // The whole-layout test on the connected reader: `begin` writes every printable character into
  // a setting the reader types with each swipe and gives them, or nullopt with `problem`; after
  // the next swipe, or when the dialog closes before one, `end` writes the operator's own values
  // back and says how that went. Without it the button is not shown.
  struct LayoutTest {
    std::function<std::optional<std::u32string>(std::string& problem)> begin;
    std::function<std::string()> end;
  };
  void SetLayoutTest(LayoutTest test);
  bool LayoutTestRunning() const { return layoutCharacters_.has_value(); }

  // What the pause after the last key does: the swipe ends and is compared.
  void EndSwipe();
  QString Result() const;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;
  void TypeSimulatedSwipe();
  void Clear();
  void BeginLayoutTest();
  // Puts the operator's values back; the line that says how it went.
  QString EndLayoutTest();

  SwipeTestCase comparison_;
  QString& expected_;
  std::function<SimulatedSwipe()> simulatedSwipe_;
  LayoutTest layoutTest_;
  // Set while the reader holds the test characters: the next swipe is compared with them.
  std::optional<std::u32string> layoutCharacters_;
  QLineEdit* expectedBox_ = nullptr;
  QPlainTextEdit* swipeBox_ = nullptr;
  QPlainTextEdit* swipeResultBox_ = nullptr;
  QPushButton* simulatedSwipeButton_ = nullptr;
  QPushButton* layoutTestButton_ = nullptr;
  QTimer* swipeEnd_ = nullptr;
  // The next key after a compared swipe starts a new one in an empty box.
  bool swipeCompared_ = false;
};

// How the window shows the dialog; tests drive it without a modal loop.
using ShowSwipeTest = std::function<void(SwipeTestDialog&)>;
void ShowSwipeTestModally(SwipeTestDialog& dialog);

}  // namespace krv
