// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>
#include <string>

#include "app/dialogs/SwipeTestDialog.h"
#include "keyboards/KeyboardLayout.h"
#include "keyboards/Typing.h"

namespace krv::test {
namespace {

// The reader's table and this computer's keyboard: the English table on the keyboard it is made
// for, unless a test gives another.
SwipeTestCase Comparison(const KeyMapTable& table = BuiltInEnglishKeyTable(),
                         const KeyMapTable& keyboardOf = BuiltInEnglishKeyTable()) {
  SwipeTestCase test;
  test.table = table;
  test.tableSource = "the table the last Update sent";
  // The layout is worked out from a key table. With the same table on both sides every key gives
  // the character the reader meant, and a different keyboardOf makes the two disagree.
  test.keyboard = LayoutTypedByTable(keyboardOf);
  test.keyboardName = "test";
  return test;
}

// The dialog reads the expected text from the fixture and writes it back there. That string is
// declared before the dialog so that it is destroyed after it. A test sets it before calling Open,
// since the dialog fills its field from it.
class SwipeTestDialogTest : public ::testing::Test {
 protected:
  // On a second call the new dialog is built before the old one is destroyed. A test that needs
  // the old one gone first resets the pointer itself.
  void Open(SwipeTestCase comparison) {
    dialog = std::make_unique<SwipeTestDialog>(std::move(comparison), expected);
    dialog->show();
  }
  template <class T>
  T* Find(const char* name) const {
    auto* control = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QPlainTextEdit* Box() const { return Find<QPlainTextEdit>("txtSwipe"); }
  // Keys as a reader sends them: one event per character, Enter and Tab as their keys.
  void Type(const QString& text) const {
    for (const QChar c : text) {
      // Only Enter and Tab get a key code. For other characters the code is 0 and the event's text
      // alone says what was typed.
      const int key = c == QLatin1Char('\r')   ? Qt::Key_Return
                      : c == QLatin1Char('\t') ? Qt::Key_Tab
                                               : 0;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(Box(), &press);
    }
  }
  // The swipe ends by itself once the keys pause.
  QString ResultAfterThePause() const {
    // The pause is noticed only while events are processed, so this loop keeps them running. After
    // five seconds it gives up and returns an empty text, which fails the caller's checks instead
    // of hanging the run.
    QElapsedTimer clock;
    clock.start();
    while (dialog->Result().isEmpty() && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return dialog->Result();
  }

  QString expected;
  std::unique_ptr<SwipeTestDialog> dialog;
};

TEST_F(SwipeTestDialogTest, TheBoxTakesEveryKeyAndTheSwipeEndsWithThePause) {
  // The expected text is written with tokens, while the keys below are sent as real characters:
  // Tab is compared as "<0x09>" and Enter as "<CR>".
  expected = QStringLiteral("%B12^A<0x09>?<CR>");
  Open(Comparison());
  EXPECT_EQ(dialog->focusWidget(), Box());
  Type(QStringLiteral("%B12^A\t?\r"));
  // No events have been processed since the last key, so the pause cannot have ended the swipe
  // yet.
  EXPECT_TRUE(dialog->Result().isEmpty()) << "compared before the keys paused";
  const QString result = ResultAfterThePause();
  EXPECT_TRUE(result.contains(QStringLiteral("Arrived: %B12^A<0x09>?<CR>")))
      << result.toStdString();
  EXPECT_TRUE(result.contains(QStringLiteral("Every character arrived as expected")))
      << result.toStdString();
  // Tab stayed in the box as text rather than moving the focus.
  EXPECT_EQ(dialog->focusWidget(), Box());
}

TEST_F(SwipeTestDialogTest, EachDifferenceIsExplainedFromTheTableAndThisKeyboard) {
  struct Case {
    const char* what;
    KeyMapTable keyboardOf;
    QString typed;
    const char* explanation;
  };
  // Both cases expect "yz" and get two wrong characters, but the explanation differs: swapped
  // letters point to the layout, capitals to Caps Lock.
  const Case cases[] = {
      // The English table on a keyboard with Y and Z swapped.
      {"another keyboard", BuiltInOthersKeyTable(), QStringLiteral("zy"), "another keyboard"},
      {"caps lock", BuiltInEnglishKeyTable(), QStringLiteral("YZ"), "Caps Lock"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    expected = QStringLiteral("yz");
    Open(Comparison(BuiltInEnglishKeyTable(), test.keyboardOf));
    Type(test.typed);
    // Ends the swipe at once, so the test need not wait for the pause.
    dialog->EndSwipe();
    const QString result = dialog->Result();
    EXPECT_TRUE(result.contains(QStringLiteral("2 characters did not arrive as expected")))
        << result.toStdString();
    EXPECT_TRUE(result.contains(QString::fromLatin1(test.explanation))) << result.toStdString();
  }
}

TEST_F(SwipeTestDialogTest, TheNextKeyAfterAComparedSwipeStartsANewOne) {
  expected = QStringLiteral("ab");
  Open(Comparison());
  Type(QStringLiteral("ax"));
  dialog->EndSwipe();
  ASSERT_FALSE(dialog->Result().contains(QStringLiteral("Every character")));
  // The box still holds "ax" from the compared swipe. The first new key has to clear it, or the
  // text would become "axab".
  Type(QStringLiteral("ab"));
  EXPECT_EQ(Box()->toPlainText(), "ab");
  dialog->EndSwipe();
  EXPECT_TRUE(dialog->Result().contains(QStringLiteral("Every character arrived as expected")));
}

TEST_F(SwipeTestDialogTest, TheExpectedTextIsKeptForTheNextTest) {
  Open(Comparison());
  Find<QLineEdit>("txtExpected")->setText(QStringLiteral(";123?"));
  // Destroying the dialog without any swipe is enough: the edited text must have reached the
  // fixture's string by then.
  dialog.reset();
  EXPECT_EQ(expected, ";123?");
  Open(Comparison());
  EXPECT_EQ(Find<QLineEdit>("txtExpected")->text(), ";123?");
}

TEST_F(SwipeTestDialogTest, ASimulatedSwipeArrivesAsKeysAndFillsAnEmptyExpectation) {
  Open(Comparison());
  // isVisibleTo asks whether the button would show along with the dialog. It stays hidden until a
  // simulated swipe has been supplied.
  EXPECT_FALSE(Find<QPushButton>("cmdSimulatedSwipe")->isVisibleTo(dialog.get()));
  dialog->SetSimulatedSwipe([] {
    SwipeTestDialog::SimulatedSwipe swipe;
    // The two texts differ in the third character, "2" against "Q". The typed one goes into the
    // box as keys, while the intended one fills the empty expected field, so exactly one
    // difference is reported.
    swipe.intended = U";12?\r";
    swipe.typed = U";1Q?\r";
    return swipe;
  });
  auto* simulate = Find<QPushButton>("cmdSimulatedSwipe");
  ASSERT_TRUE(simulate->isVisibleTo(dialog.get()));
  simulate->click();
  // Enter stands in the box as a line break but in the expected field as "<CR>".
  EXPECT_EQ(Box()->toPlainText(), ";1Q?\n");
  EXPECT_EQ(Find<QLineEdit>("txtExpected")->text(), ";12?<CR>");
  const QString result = ResultAfterThePause();
  EXPECT_TRUE(result.contains(QStringLiteral("1 character did not arrive as expected")))
      << result.toStdString();
}

TEST_F(SwipeTestDialogTest, ASimulatedReaderWithNothingToTypeSaysWhy) {
  Open(Comparison());
  dialog->SetSimulatedSwipe([] {
    SwipeTestDialog::SimulatedSwipe swipe;
    // With a problem set and nothing to type, the message becomes the result at once, so no wait
    // for a pause is needed.
    swipe.problem = "The simulated reader typed nothing: no reader is connected.";
    return swipe;
  });
  Find<QPushButton>("cmdSimulatedSwipe")->click();
  EXPECT_TRUE(Box()->toPlainText().isEmpty());
  EXPECT_EQ(dialog->Result(), "The simulated reader typed nothing: no reader is connected.");
}

TEST_F(SwipeTestDialogTest, TheWholeLayoutTestComparesTheNextSwipeAndPutsTheSettingsBack) {
  expected = QStringLiteral("unchanged");
  Open(Comparison());
  int ends = 0;
  // begin supplies the characters to compare in place of the expected field. The swipe below types
  // "B" where the fifth should be "b", which gives one difference, and what follows the fifth is
  // ignored.
  dialog->SetLayoutTest({.begin = [](std::string&) -> std::optional<std::u32string> {
                           return std::u32string(U"!\"#ab");
                         },
                         .end =
                             [&ends] {
                               // Counts the calls, since the settings must be put back exactly
                               // once for each test that began. The returned text closes the
                               // result.
                               ++ends;
                               return std::string("Your settings were written back.");
                             }});
  auto* test = Find<QPushButton>("cmdLayoutTest");
  ASSERT_TRUE(test->isVisibleTo(dialog.get()));
  test->click();
  EXPECT_TRUE(dialog->LayoutTestRunning());
  EXPECT_TRUE(dialog->Result().contains(QStringLiteral("Swipe any card")))
      << dialog->Result().toStdString();
  // The test characters, then the card's own data, which is not compared.
  Type(QStringLiteral("!\"#aB;1234?\r"));
  dialog->EndSwipe();
  const QString result = dialog->Result();
  EXPECT_TRUE(result.contains(QStringLiteral("1 character did not arrive as expected")))
      << result.toStdString();
  EXPECT_TRUE(result.endsWith(QStringLiteral("Your settings were written back.")))
      << result.toStdString();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(dialog->LayoutTestRunning());
  EXPECT_EQ(Find<QLineEdit>("txtExpected")->text(), "unchanged");

  // Closed before any swipe: the settings go back all the same.
  test->click();
  // Rejecting the dialog while a layout test is running has to call end too, which brings the
  // count to 2.
  dialog->reject();
  EXPECT_EQ(ends, 2);
}

TEST_F(SwipeTestDialogTest, AWholeLayoutTestThatCannotBeginSaysWhyAndWaitsForNoSwipe) {
  Open(Comparison());
  bool ended = false;
  dialog->SetLayoutTest({.begin = [](std::string& problem) -> std::optional<std::u32string> {
                           // With no characters returned, the text left here becomes the result
                           // and the test does not count as running.
                           problem = "No reader is connected.";
                           return std::nullopt;
                         },
                         .end =
                             [&ended] {
                               ended = true;
                               return std::string();
                             }});
  Find<QPushButton>("cmdLayoutTest")->click();
  EXPECT_EQ(dialog->Result(), "No reader is connected.");
  EXPECT_FALSE(dialog->LayoutTestRunning());
  // Nothing was begun, so there is nothing to put back: even closing the dialog must not call end.
  dialog->reject();
  EXPECT_FALSE(ended);
}

}  // namespace
}  // namespace krv::test
