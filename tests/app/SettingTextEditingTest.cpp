// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTextCursor>

#include "app/SettingTextEditing.h"
#include "app/dialogs/AsciiTableDialog.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

// Checks how the setting text fields take keys, pasted text, text from the program, mouse clicks
// and focus, and how they work with the ASCII table dialog. Events are sent straight to a field
// and the result is read back with FieldText, FieldCaret or MainWindow::ControlText. A field holds
// at most 31 characters, a line break counting as two, and Enter and Space insert the tokens <CR>
// and <SP>. The window remembers a current field, whose text the table opens with and replaces on
// OK. DriveAsciiTable has to install its script before the action that opens the table.
const char* const kSettingTexts[] = {"package_prefix_01",  "package_suffix_01", "txtOKPrefix_01",
                                     "txtFailedPrefix_01", "tk1_prefix_01",     "tk1_suffix_01",
                                     "txtTK1ErrMsg_01",    "tk2_prefix_01",     "tk2_suffix_01",
                                     "txtTK2ErrMsg_01",    "uxJisPrefix",       "uxJisSuffix",
                                     "uxJisErrorMessage"};

// 31 characters, each telling its own position.
const QString kFull = QStringLiteral("0123456789abcdefghijklmnopqrstu");

// What a key event carries. Ordinary keys insert the event's text and not the key code, so both
// have to be filled in consistently.
struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  QString text;
};
const Key kEnter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
// The keypad sends Key_Enter where the main key sends Key_Return, so handling only one of them
// would miss the other.
const Key kKeypadEnter{Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};
// QPlainTextEdit by itself answers Shift+Enter with a line separator, which must not get into the
// field.
const Key kShiftEnter{Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r")};
const Key kSpace{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};
const Key kShiftSpace{Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" ")};
const Key kLetterX{Qt::Key_X, Qt::NoModifier, QStringLiteral("x")};
const Key kDigit7{Qt::Key_7, Qt::NoModifier, QStringLiteral("7")};

class SettingTextEditingTest : public AppTest {
 protected:
  // A function that returns a value cannot use ASSERT, so a wrong name is reported here and the
  // null pointer is still returned.
  QPlainTextEdit* Field(const char* name) const {
    auto* field = Find<QPlainTextEdit>(QString::fromLatin1(name));
    EXPECT_NE(field, nullptr) << name;
    return field;
  }
  // Equal positions place a bare caret, and a position below the anchor gives a selection made
  // leftwards. textCursor() returns a copy, so the change takes effect only through setTextCursor.
  static void Select(QPlainTextEdit* field, int anchor, int position) {
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
  }
  static void Press(QPlainTextEdit* field, const Key& key) {
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QApplication::sendEvent(field, &press);
  }
  // A scroll area gets its mouse events through its viewport, so sending them to the field itself
  // would bypass the normal path. On a release the button is no longer among those held, as in
  // Qt's own events.
  static void Mouse(QPlainTextEdit* field, QEvent::Type type, Qt::MouseButton button) {
    QWidget* viewport = field->viewport();
    const QPointF at(4, 4);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  // Overloads declared here hide AppTest::Click, which takes a control's name. The
  // using-declaration further down makes both forms callable.
  static void Click(QPlainTextEdit* field, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(field, QEvent::MouseButtonPress, button);
    Mouse(field, QEvent::MouseButtonRelease, button);
  }
  // Follows the order in which Qt reports a double click: press, release, double click, release.
  // The first release already makes the field current.
  static void DoubleClick(QPlainTextEdit* field) {
    Click(field);
    Mouse(field, QEvent::MouseButtonDblClick, Qt::LeftButton);
    Mouse(field, QEvent::MouseButtonRelease, Qt::LeftButton);
  }
  using AppTest::Click;

  // The ASCII table as the operator would use it: shown, what it opened with, then `use` on it.
  void DriveAsciiTable(std::function<void(AsciiTableDialog&)> use) {
    // Replaces the way the window shows the table. show() returns at once, so the script can
    // operate the dialog, and the window goes on with the outcome when this callback returns.
    window->SetShowAsciiTable([this, use = std::move(use)](AsciiTableDialog& dialog) {
      dialog.show();
      ++tablesShown;
      // Read before the script runs, since the script may change the text.
      openedWith = FieldText(*dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtMessage")));
      use(dialog);
    });
  }
  static void Press(AsciiTableDialog& dialog, const char* name) {
    dialog.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
  }

  // Goes up before the script is called, so a script sees 1 during the first table. It keeps
  // counting until a test resets it.
  int tablesShown = 0;
  QString openedWith;
};

struct KeyCase {
  const char* description;
  QString start;
  int anchor;
  int position;  // the caret
  Key key;
  QString expected;
  // Counts the inserted token in full: a caret at 1 ends at 5 after the four characters of <CR>.
  std::size_t expectedCaret;
};

TEST_F(SettingTextEditingTest, EnterAndSpaceTypeTheirTokenAtTheCaretAndOtherKeysTypeThemselves) {
  Open();
  QPlainTextEdit* field = Field("tk1_prefix_01");
  // A token goes in at the lower end of a selection, whose text stays: from 3 to 6 in either
  // direction it lands at 3 and the caret at 7. In a full field a token pushes characters off the
  // end: at 10 it leaves 10 + 4 + 17 = 31. At 31 there is no room and nothing changes. A letter
  // differs on both points: it replaces a selection, and a full field refuses it.
  const KeyCase cases[] = {
      {"Enter in an empty field", "", 0, 0, kEnter, "<CR>", 4},
      {"Space in an empty field", "", 0, 0, kSpace, "<SP>", 4},
      {"Space at the start", "abc", 0, 0, kSpace, "<SP>abc", 4},
      {"Enter in the middle", "abc", 1, 1, kEnter, "a<CR>bc", 5},
      {"the keypad's Enter at the end", "abc", 3, 3, kKeypadEnter, "abc<CR>", 7},
      {"Shift+Enter, which would break the line", "abc", 3, 3, kShiftEnter, "abc<CR>", 7},
      {"Shift+Space", "abc", 3, 3, kShiftSpace, "abc<SP>", 7},
      {"a selection stays behind the token", "abcdefghi", 3, 6, kEnter, "abc<CR>defghi", 7},
      {"a selection made leftwards", "abcdefghi", 6, 3, kSpace, "abc<SP>defghi", 7},
      {"full, caret at the start", kFull, 0, 0, kEnter, "<CR>" + kFull.left(27), 4},
      {"full, caret in the middle", kFull, 10, 10, kSpace,
       kFull.left(10) + "<SP>" + kFull.mid(10, 17), 14},
      {"full, caret at the end: unchanged", kFull, 31, 31, kEnter, kFull, 31},
      {"a letter", "abc", 1, 1, kLetterX, "axbc", 2},
      {"a digit replaces a selection as usual", "abcdefghi", 3, 6, kDigit7, "abc7ghi", 4},
      {"a letter in a full field is refused", kFull, 5, 5, kLetterX, kFull, 5},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.description);
    field->setPlainText(c.start);
    Select(field, c.anchor, c.position);
    Press(field, c.key);
    EXPECT_EQ(FieldText(*field), c.expected);
    EXPECT_EQ(FieldCaret(*field), c.expectedCaret);
    // The text that was selected is still there after a token, but it must no longer be marked, or
    // the next ordinary key would replace it.
    EXPECT_FALSE(field->textCursor().hasSelection());
  }
}

TEST_F(SettingTextEditingTest, EveryFieldTypesTokensAndOneUndoTakesATokenBack) {
  Open();
  for (const char* name : kSettingTexts) {
    SCOPED_TRACE(name);
    QPlainTextEdit* field = Field(name);
    field->setPlainText(QStringLiteral("ab"));
    Select(field, 1, 1);
    Press(field, kSpace);
    Press(field, kEnter);
    EXPECT_EQ(FieldText(*field), "a<SP><CR>b");
    // Must remove the four characters of <CR> in one step and leave <SP> alone, so each token has
    // to be an undo step of its own.
    field->undo();
    EXPECT_EQ(FieldText(*field), "a<SP>b");
  }
}

struct PasteCase {
  const char* description;
  QString start;
  int caret;
  QString clipboard;
  QString expected;
};

TEST_F(SettingTextEditingTest, PastedTextIsTakenOverUnconvertedAsFarAsItFits) {
  Open();
  QPlainTextEdit* field = Field("uxJisSuffix");
  // Pasting trims the incoming text, unlike a typed token, which pushes out the tail. With 25
  // characters present six more fit, so ABCDEF goes in and the 23 behind the caret stay. With 29
  // present, A makes 30 and the break would need two places, so it is dropped whole and B does not
  // move up into the free place.
  const PasteCase cases[] = {
      {"blanks stay blanks", "ab", 1, "two words", "atwo wordsb"},
      {"a line break stays a line break", "", 0, "one\ntwo", "one\r\ntwo"},
      {"what does not fit is left out, the text behind the caret stays", kFull.left(25), 2,
       "ABCDEFGHIJ", kFull.left(2) + "ABCDEF" + kFull.mid(2, 23)},
      {"a line break takes two places and goes whole", kFull.left(29), 29, "A\nB",
       kFull.left(29) + "A"},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.description);
    field->setPlainText(c.start);
    Select(field, c.caret, c.caret);
    QApplication::clipboard()->setText(c.clipboard);
    field->paste();
    EXPECT_EQ(FieldText(*field), c.expected);
  }
}

TEST_F(SettingTextEditingTest, TextFromTheProgramKeepsItsFirstThirtyOneCharacters) {
  Open();
  QPlainTextEdit* field = Field("txtTK2ErrMsg_01");
  // 34 characters long, 3 for A with its CR LF and 31 from kFull, so the last three are cut and 28
  // of kFull remain.
  const QString withBreak = QStringLiteral("A\r\n") + kFull;
  MainWindow::SetControlText(field, withBreak);
  EXPECT_EQ(MainWindow::ControlText(field), withBreak.left(31));
  // Reader texts with lone CR or LF come back from the field as they went in.
  MainWindow::SetControlText(field, QStringLiteral("A\rB\nC\r\n"));
  EXPECT_EQ(MainWindow::ControlText(field), "A\rB\nC\r\n");
}

TEST_F(SettingTextEditingTest, AMouseReleaseMakesAFieldCurrent) {
  Open();
  ASSERT_EQ(window->CurrentField(), Field("package_prefix_01"));
  for (const char* name : kSettingTexts) {
    SCOPED_TRACE(name);
    // The right button is used because a release of any button has to count, not just the left one
    // that places the caret.
    Click(Field(name), Qt::RightButton);
    EXPECT_EQ(window->CurrentField(), Field(name));
  }
  // package_prefix_01 tracks too, so the field last clicked is always the one the table edits.
  Click(Field("package_prefix_01"));
  EXPECT_EQ(window->CurrentField(), Field("package_prefix_01"));
}

// Without a mouse, the keyboard focus is the only way to choose the field the ASCII Table edits:
// the field tabbed into is the one the table opens with and writes to. Controls that are no
// setting text field leave the current field as it was.
TEST_F(SettingTextEditingTest, TheFieldTheKeyboardFocusEntersIsTheOneTheAsciiTableEdits) {
  Open();
  window->show();
  // Qt delivers focus events only within the active window. Without this and show(), setFocus
  // would merely note the widget for later.
  QApplication::setActiveWindow(window.get());
  // A field on a hidden page cannot take the focus, so its tab has to be in front.
  Find<QTabWidget>(QStringLiteral("uxTab"))->setCurrentIndex(1);
  QPlainTextEdit* field = Field("tk1_prefix_01");
  field->setPlainText(QStringLiteral("T1"));
  Field("package_prefix_01")->setPlainText(QStringLiteral("pp"));
  for (const Qt::FocusReason reason :
       {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::ShortcutFocusReason}) {
    // Moves the current field away before each reason is tried. Otherwise the first pass would
    // make the later ones succeed by themselves.
    Field("package_prefix_01")->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(window->CurrentField(), Field("package_prefix_01"));
    field->setFocus(reason);
    EXPECT_EQ(window->CurrentField(), field) << "focus reason " << reason;
  }
  Find<QWidget>(QStringLiteral("tk1_mode"))->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(window->CurrentField(), field) << "a list is no field the table edits";

  DriveAsciiTable([](AsciiTableDialog& dialog) {
    Press(dialog, "cmdASCIICode(2)");
    Press(dialog, "Command1");
  });
  // click() triggers the button without moving the keyboard focus, so the field tabbed into
  // earlier is still the one the table must pick.
  Find<QAbstractButton>(QStringLiteral("CmdASCIITable"))->click();
  EXPECT_EQ(tablesShown, 1);
  EXPECT_EQ(openedWith, "T1");
  // The code is inserted in front of T1, where the caret stood when the table opened.
  EXPECT_EQ(FieldText(*field), "<0x02>T1");
  EXPECT_EQ(FieldText(*Field("package_prefix_01")), "pp");
}

TEST_F(SettingTextEditingTest, ADoubleClickEditsTheClickedFieldInTheAsciiTable) {
  Open();
  Find<QPlainTextEdit>(QStringLiteral("package_prefix_01"))->setPlainText(QStringLiteral("pp"));
  QPlainTextEdit* field = Field("uxJisErrorMessage");
  field->setPlainText(QStringLiteral("ERR"));
  DriveAsciiTable([](AsciiTableDialog& dialog) {
    Press(dialog, "cmdASCIICode(2)");
    Press(dialog, "Command1");
  });
  DoubleClick(field);
  EXPECT_EQ(tablesShown, 1);
  EXPECT_EQ(openedWith, "ERR");
  // The field was never clicked before, so the double click alone has to make it current and open
  // the table on it.
  EXPECT_EQ(window->CurrentField(), field);
  EXPECT_EQ(FieldText(*field), "<0x02>ERR");
  EXPECT_EQ(Text(QStringLiteral("package_prefix_01")), "pp");
}

// std::function is needed because one of the scripts captures the clear helper, which a plain
// function pointer could not hold.
struct CommandCase {
  const char* description;
  std::function<void(AsciiTableDialog&)> use;
  QString expected;
};

TEST_F(SettingTextEditingTest, TheAsciiTableButtonEditsTheCurrentFieldOnlyWithOk) {
  Open();
  QPlainTextEdit* field = Field("txtFailedPrefix_01");
  const auto clear = [](AsciiTableDialog& dialog) {
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtMessage"))->clear();
  };
  // The number in a button's name is the decimal code, and the inserted text shows it in hex: 27
  // becomes <0x1B>. Only Command1 writes back. An emptied box confirmed with it must empty the
  // field, so empty text may not be taken for a cancel.
  const CommandCase cases[] = {
      {"OK",
       [](AsciiTableDialog& d) {
         Press(d, "cmdASCIICode(27)");
         Press(d, "Command1");
       },
       "<0x1B>NG"},
      {"Cancel",
       [](AsciiTableDialog& d) {
         Press(d, "cmdASCIICode(27)");
         Press(d, "cmdASCIICode(3)");
         Press(d, "Command2");
       },
       "NG"},
      {"closed by its frame",
       [](AsciiTableDialog& d) {
         Press(d, "cmdASCIICode(27)");
         d.close();
       },
       "NG"},
      {"OK with an emptied box",
       [clear](AsciiTableDialog& d) {
         clear(d);
         Press(d, "Command1");
       },
       ""},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.description);
    field->setPlainText(QStringLiteral("NG"));
    // Makes the field current, which decides where the table button looks. The text was set
    // before, so openedWith must be NG in every case.
    Click(field);
    // The counter belongs to the fixture and would otherwise add up over the cases.
    tablesShown = 0;
    DriveAsciiTable(c.use);
    Click(QStringLiteral("CmdASCIITable"));
    EXPECT_EQ(tablesShown, 1);
    EXPECT_EQ(openedWith, "NG");
    EXPECT_EQ(FieldText(*field), c.expected);
  }
}

TEST_F(SettingTextEditingTest, TheTableIsAModalDialogOfTheWindowAndHoldsOffOtherCommands) {
  Open();
  QPlainTextEdit* other = Field("tk2_suffix_01");
  // Starts as false, so a table that never opens fails the test as well.
  bool modalChild = false;
  DriveAsciiTable([&](AsciiTableDialog& dialog) {
    modalChild = dialog.isModal() && dialog.parentWidget() == window.get();
    // Only the first table tries to open another. If a second one did open, this callback would
    // run again, and without the condition it would nest without end.
    if (tablesShown == 1) {
      // These events are handed directly to the widget instead of arriving from the window system,
      // so the dialog being modal need not stop them. The window has to decline the command
      // itself.
      DoubleClick(other);
      Click(QStringLiteral("CmdASCIITable"));
    }
  });
  Click(QStringLiteral("CmdASCIITable"));
  EXPECT_TRUE(modalChild);
  EXPECT_EQ(tablesShown, 1);
}

}  // namespace
}  // namespace krv::test
