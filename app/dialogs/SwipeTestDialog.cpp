// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/SwipeTestDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialogs/DialogFit.h"
#include "keyboards/Typing.h"

namespace krv {
namespace {

// Each change that leaves text in the swipe box restarts a one-shot timer; when it runs out,
// EndSwipe turns the text into code points, has SwipeTestReport compare them with what was
// expected and shows the lines. A set layoutCharacters_ switches that comparison to the
// whole-layout test: BeginLayoutTest sets it after a successful `begin`, and EndLayoutTest,
// reached from EndSwipe or from done, resets it and calls `end`. swipeCompared_ keeps a compared
// swipe readable until eventFilter sees the next typed key.
std::u32string ToCharacters(const QString& text) {
  std::u32string characters;
  for (const char32_t c : text.toUcs4()) characters += c;
  return characters;
}

// The length is passed because a view need not end in a zero. A character above U+FFFF takes two
// QChars, so one character can give a string of size 2.
QString FromCharacters(std::u32string_view characters) {
  return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Pressed by Enter only when the operator chooses one: Enter in the swipe box is text.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// `expected` is kept as a reference and written on every edit, so the caller's string must outlive
// the dialog.
SwipeTestDialog::SwipeTestDialog(SwipeTestCase comparison, QString& expected, QWidget* parent)
    : QDialog(parent), comparison_(std::move(comparison)), expected_(expected) {
  setObjectName(QStringLiteral("frmSwipeTest"));
  setWindowTitle(QStringLiteral("Swipe test"));

  expectedBox_ = new QLineEdit(this);
  expectedBox_->setObjectName(QStringLiteral("txtExpected"));
  expectedBox_->setAccessibleName(QStringLiteral("Expected"));
  expectedBox_->setAccessibleDescription(
      QStringLiteral("What the test card holds, as the reader should type it; <CR> for Enter"));
  // Set before the connection below, so that only later changes write back to the caller's string.
  expectedBox_->setText(expected_);
  connect(expectedBox_, &QLineEdit::textChanged, this,
          [this](const QString& text) { expected_ = text; });
  auto* expectedLabel = new QLabel(QStringLiteral("&Expected:"), this);
  expectedLabel->setBuddy(expectedBox_);

  swipeBox_ = new QPlainTextEdit(this);
  swipeBox_->setObjectName(QStringLiteral("txtSwipe"));
  swipeBox_->setAccessibleName(QStringLiteral("Swipe a card"));
  swipeBox_->setAccessibleDescription(QStringLiteral(
      "Takes every key the reader types; the swipe is compared once the keys pause"));
  // The reader's Tab and Enter are part of what it typed.
  swipeBox_->setTabChangesFocus(false);
  swipeBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The filter sees a key before the box does, which lets it empty the box before that key is
  // inserted.
  swipeBox_->installEventFilter(this);
  auto* swipeLabel = new QLabel(QStringLiteral("&Swipe a card:"), this);
  swipeLabel->setBuddy(swipeBox_);

  swipeResultBox_ = new QPlainTextEdit(this);
  swipeResultBox_->setObjectName(QStringLiteral("txtSwipeResult"));
  swipeResultBox_->setAccessibleName(QStringLiteral("Result"));
  swipeResultBox_->setReadOnly(true);
  swipeResultBox_->setTabChangesFocus(true);
  auto* resultLabel = new QLabel(QStringLiteral("&Result:"), this);
  resultLabel->setBuddy(swipeResultBox_);

  // The sizes follow the font: a line height of 16 gives minimums of 480 x 60 for the swipe and
  // 480 x 140 for the result.
  const int lineHeight = swipeBox_->fontMetrics().lineSpacing();
  swipeBox_->setMinimumSize(lineHeight * 30, lineHeight * 3 + 12);
  swipeResultBox_->setMinimumSize(lineHeight * 30, lineHeight * 8 + 12);

  simulatedSwipeButton_ = AddButton(this, "cmdSimulatedSwipe", QStringLiteral("Si&mulated swipe"));
  simulatedSwipeButton_->setAccessibleDescription(
      QStringLiteral("The simulated reader types its test card into the box"));
  simulatedSwipeButton_->setVisible(false);
  layoutTestButton_ = AddButton(this, "cmdLayoutTest", QStringLiteral("Test every &character"));
  layoutTestButton_->setAccessibleDescription(
      QStringLiteral("Writes every printable character into the reader's package prefix, compares "
                     "the next swipe with them, then writes your settings back"));
  layoutTestButton_->setVisible(false);
  QPushButton* clear = AddButton(this, "cmdSwipeClear", QStringLiteral("C&lear"));
  QPushButton* close = AddButton(this, "cmdSwipeClose", QStringLiteral("Close"));

  auto* fields = new QGridLayout;
  fields->addWidget(expectedLabel, 0, 0);
  fields->addWidget(expectedBox_, 0, 1);
  fields->addWidget(swipeLabel, 1, 0, Qt::AlignTop);
  fields->addWidget(swipeBox_, 1, 1);
  fields->addWidget(resultLabel, 2, 0, Qt::AlignTop);
  fields->addWidget(swipeResultBox_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(layoutTestButton_);
  buttons->addWidget(simulatedSwipeButton_);
  buttons->addStretch();
  buttons->addWidget(clear);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  swipeEnd_ = new QTimer(this);
  // Starting a running timer restarts it, so the interval counts from the last change: keys at 0,
  // 10 and 20 ms end the swipe at about 720 ms.
  swipeEnd_->setSingleShot(true);
  swipeEnd_->setInterval(kSwipeEndMilliseconds);
  connect(swipeEnd_, &QTimer::timeout, this, &SwipeTestDialog::EndSwipe);
  connect(swipeBox_, &QPlainTextEdit::textChanged, this, [this] {
    // Clearing the box also signals a change; without this test it would start the timer with
    // nothing to compare.
    if (!swipeBox_->toPlainText().isEmpty())
      swipeEnd_->start();
  });
  connect(clear, &QPushButton::clicked, this, &SwipeTestDialog::Clear);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(simulatedSwipeButton_, &QPushButton::clicked, this, &SwipeTestDialog::TypeSimulatedSwipe);
  connect(layoutTestButton_, &QPushButton::clicked, this, &SwipeTestDialog::BeginLayoutTest);

  setTabOrder(swipeBox_, expectedBox_);
  setTabOrder(expectedBox_, swipeResultBox_);
  FitDialog(*this);
  swipeBox_->setFocus();
}

// An empty function hides the button, which keeps TypeSimulatedSwipe from calling it.
void SwipeTestDialog::SetSimulatedSwipe(std::function<SimulatedSwipe()> swipe) {
  simulatedSwipe_ = std::move(swipe);
  simulatedSwipeButton_->setVisible(static_cast<bool>(simulatedSwipe_));
}

bool SwipeTestDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == swipeBox_ && event->type() == QEvent::KeyPress && swipeCompared_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys without text, such as Shift alone, leave the compared swipe in place.
    if (!key->text().isEmpty()) {
      swipeCompared_ = false;
      swipeBox_->clear();
    }
  }
  // The key is not consumed: it goes on to the emptied box as the first character of the new
  // swipe.
  return QDialog::eventFilter(watched, event);
}

void SwipeTestDialog::EndSwipe() {
  // EndSwipe can be called before the timer runs out; a timeout left pending would compare the
  // same text again, and after a layout test against the wrong expectation.
  swipeEnd_->stop();
  const QString box = swipeBox_->toPlainText();
  if (box.isEmpty())
    return;
  // The box makes a line break of Enter; the reader typed Enter for a carriage return.
  QString typed = box;
  typed.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  comparison_.arrived = ToCharacters(typed);
  // In a layout test the card's data follows the test characters, so only the start of what
  // arrived can match.
  comparison_.expectedIsStart = layoutCharacters_.has_value();
  comparison_.expected = layoutCharacters_ ? *layoutCharacters_
                                           : CharactersOfShown(ToCharacters(expectedBox_->text()));
  QStringList lines;
  for (const std::string& line : SwipeTestReport(comparison_))
    lines << QString::fromStdString(line);
  // This must follow the report, because EndLayoutTest resets the characters that mark the test as
  // running.
  if (layoutCharacters_)
    lines << EndLayoutTest();
  swipeResultBox_->setPlainText(lines.join(QLatin1Char('\n')));
  swipeCompared_ = true;
}

// Only `begin` decides whether the button shows, but `end` must be set with it: calling an empty
// std::function throws.
void SwipeTestDialog::SetLayoutTest(LayoutTest test) {
  layoutTest_ = std::move(test);
  layoutTestButton_->setVisible(static_cast<bool>(layoutTest_.begin));
}

void SwipeTestDialog::BeginLayoutTest() {
  if (layoutCharacters_)
    return;
  std::string problem;
  std::optional<std::u32string> characters = layoutTest_.begin(problem);
  // Clearing comes before either message is written, since it empties the result box too. It also
  // stops the timer, so keys typed earlier are not compared with the test characters.
  Clear();
  if (!characters) {
    swipeResultBox_->setPlainText(QString::fromStdString(problem));
    return;
  }
  // Set only once `begin` has succeeded, so a failed start never leads to a call of `end`.
  layoutCharacters_ = std::move(characters);
  layoutTestButton_->setEnabled(false);
  swipeResultBox_->setPlainText(
      QStringLiteral("The reader now types every printable character before the data of each "
                     "card. Swipe any card; your settings are written back after it."));
}

QString SwipeTestDialog::EndLayoutTest() {
  // Reset before `end` runs, so that closing the dialog meanwhile cannot call `end` a second time.
  layoutCharacters_.reset();
  layoutTestButton_->setEnabled(true);
  return QString::fromStdString(layoutTest_.end());
}

// Accepting, rejecting and closing the window all pass through here. The line EndLayoutTest
// returns is dropped, as the result box is going away.
void SwipeTestDialog::done(int result) {
  // The reader must not keep the test characters because the operator closed without a swipe.
  if (layoutCharacters_)
    EndLayoutTest();
  QDialog::done(result);
}

QString SwipeTestDialog::Result() const {
  return swipeResultBox_->toPlainText();
}

// A running layout test and the expected text are left alone, so the next swipe is still compared
// with the test characters.
void SwipeTestDialog::Clear() {
  swipeEnd_->stop();
  swipeBox_->clear();
  swipeResultBox_->clear();
  swipeCompared_ = false;
  swipeBox_->setFocus();
}

void SwipeTestDialog::TypeSimulatedSwipe() {
  const SimulatedSwipe swipe = simulatedSwipe_();
  if (!swipe.problem.empty()) {
    swipeResultBox_->setPlainText(QString::fromStdString(swipe.problem));
    return;
  }
  // Text the operator entered is kept. Filling an empty box also updates the caller's string
  // through textChanged.
  if (expectedBox_->text().isEmpty())
    expectedBox_->setText(QString::fromStdString(ShownCharacters(swipe.intended)));
  swipeBox_->setFocus();
  // Each character arrives as a key event in the box, as a reader's keys reach it.
  for (const char32_t c : swipe.typed) {
    // Ordinary characters need no key code, because the box inserts the event's text; Enter and
    // Tab get theirs, as a keyboard would send them.
    int key = 0;
    QString text = FromCharacters(std::u32string(1, c));
    if (c == U'\r')
      key = Qt::Key_Return;
    else if (c == U'\t')
      key = Qt::Key_Tab;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once and passes through eventFilter, so the event can live on the
    // stack and the first key clears a compared swipe. The timer needs the event loop, so it
    // cannot fire between two characters.
    QApplication::sendEvent(swipeBox_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(swipeBox_, &release);
  }
}

// Returns once the dialog has closed, by which time done has ended any layout test still running.
void ShowSwipeTestModally(SwipeTestDialog& dialog) {
  dialog.exec();
}

}  // namespace krv
