// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <vector>

#include "app/SettingTextEditing.h"
#include "app/dialogs/AsciiTableDialog.h"

namespace krv::test {
namespace {

// Drives the real AsciiTableDialog through its child widgets, found by object name, and checks
// what ends up in the text box and in the answer. Each test gets a fresh dialog from the fixture,
// sets the text and caret, presses code buttons or sends keys, then reads the box through
// FieldText and FieldCaret. The insertion tests turn on a limit of 31 characters, the length of
// kFull. The closing tests compare IsOK and Message after the dialog has gone.
const char* const kCaptions[AsciiTableDialog::kCodeCount] = {
    "0x00 (nul)", "0x01 (soh)", "0x02 (stx)", "0x03 (etx)", "0x04 (eot)", "0x05 (enq)",
    "0x06 ack",   "0x07 (bel)", "0x08 (bs)",  "0x09 (tab)", "0x0A (lf)",  "0x0B (vt)",
    "0x0C (np)",  "0x0D (cr)",  "0x0E (so)",  "0x0F (si)",  "0x10 (dle)", "0x11 (dc1)",
    "0x12 (dc2)", "0x13 (dc3)", "0x14 (dc4)", "0x15 (nak)", "0x16 (syn)", "0x17 (etb)",
    "0x18 (can)", "0x19 (em)",  "0x1A (eof)", "0x1B (esc)", "0x1C (fs)",  "0x1D (gs)",
    "0x1E (rs)",  "0x1F (us)"};

// 31 characters, each telling its own position.
const QString kFull = QStringLiteral("0123456789abcdefghijklmnopqrstu");

class AsciiTableTest : public ::testing::Test {
 protected:
  // A missing button is reported without ending the test, so null can be returned. Callers that go
  // on to use the pointer rely on the name being right.
  QAbstractButton* Button(const QString& name) const {
    auto* button = dialog.findChild<QAbstractButton*>(name);
    EXPECT_NE(button, nullptr) << name.toStdString();
    return button;
  }
  QAbstractButton* Code(int index) const {
    return Button(QStringLiteral("cmdASCIICode(%1)").arg(index));
  }
  QPlainTextEdit* Box() const {
    return dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtMessage"));
  }
  // The operator's selection: from `anchor` to the caret at `position`.
  void Select(int anchor, int position) const {
    // textCursor() hands out a copy, so the new selection takes effect only with setTextCursor()
    // at the end.
    QTextCursor cursor = Box()->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    Box()->setTextCursor(cursor);
  }
  // The event goes straight to the box and is handled before sendEvent returns, so the result can
  // be read at once and neither focus nor a shown window is needed.
  void Type(Qt::Key key, const QString& text) const {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(Box(), &press);
  }

  AsciiTableDialog dialog;
};

TEST_F(AsciiTableTest, IsAFixedModalDialogWithFourRowsOfEightCodes) {
  EXPECT_EQ(dialog.windowTitle(), "ASCII Table");
  EXPECT_TRUE(dialog.isModal());
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  dialog.show();
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_FALSE(dialog.IsOK());

  std::vector<QImage> pictures;
  for (int index = 0; index < AsciiTableDialog::kCodeCount; ++index) {
    SCOPED_TRACE(index);
    const QAbstractButton* button = Code(index);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), kCaptions[index]);
    ASSERT_FALSE(button->icon().isNull());
    // The pictures are kept as QImage because its comparison looks at the pixels. The loops below
    // compare each pair once and so catch two codes sharing one picture.
    pictures.push_back(button->icon().pixmap(button->iconSize()).toImage());
    // Indexes run left to right, then top to bottom.
    if (index % 8 != 0) {
      // Index 9 is compared with 8 on its left: same top edge, and no overlap. Index 16 starts a
      // row and is compared with 8, the first button of the row above.
      const QRect left = Code(index - 1)->geometry();
      EXPECT_EQ(button->geometry().top(), left.top());
      EXPECT_GT(button->geometry().left(), left.right());
    } else if (index > 0) {
      EXPECT_GT(button->geometry().top(), Code(index - 8)->geometry().bottom());
      EXPECT_EQ(button->geometry().left(), Code(index - 8)->geometry().left());
    }
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    for (std::size_t j = i + 1; j < pictures.size(); ++j) {
      EXPECT_NE(pictures[i], pictures[j]) << "pictures " << i << " and " << j;
    }
  }

  const QPlainTextEdit* box = Box();
  ASSERT_NE(box, nullptr);
  EXPECT_GT(box->geometry().top(), Code(31)->geometry().bottom()) << "below the buttons";
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(Button(QStringLiteral("Command1"))->text(), "OK");
  EXPECT_EQ(Button(QStringLiteral("Command2"))->text(), "Cancel");
  dialog.close();
}

// One press of a code button. With anchor -1 no selection is made, so the row tests the caret as
// SetStartText leaves it.
struct TokenCase {
  const char* description;
  QString start;
  int anchor;    // -1: the caret as the dialog opens
  int position;  // the caret
  int code;
  QString expected;
  std::size_t expectedCaret;
};

TEST_F(AsciiTableTest, ATokenButtonInsertsItsTokenAtTheCaretAndNeverHalfOfIt) {
  const QString twentySix = kFull.left(26);
  // A token such as "<0x0D>" takes 6 characters. At the end of 26 characters only 5 places are
  // left, so nothing is inserted. At the start of the same text the token goes in and the old text
  // loses its last character: 6 + 25 = 31. In the selection row the caret is at 2 and the selected
  // "cd" is kept, which puts the caret at 8.
  const TokenCase cases[] = {
      {"empty box", "", -1, 0, 13, "<0x0D>", 6},
      {"caret at the start as the dialog opens", "abc", -1, 0, 31, "<0x1F>abc", 6},
      {"caret at the end", "abc", 3, 3, 0, "abc<0x00>", 9},
      {"a selection stays behind the token", "abcdef", 4, 2, 27, "ab<0x1B>cdef", 8},
      {"26 characters, caret at the end: no room for the whole token", twentySix, 26, 26, 13,
       twentySix, 26},
      {"26 characters, caret at the start", twentySix, 0, 0, 10, "<0x0A>" + twentySix.left(25), 6},
      {"full, caret at the end", kFull, 31, 31, 5, kFull, 31},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.description);
    dialog.SetStartText(c.start);
    if (c.anchor >= 0)
      Select(c.anchor, c.position);
    // click() does not move the focus by itself. Focusing the button first makes the focus check
    // below prove that the box took it back.
    Code(c.code)->setFocus();
    Code(c.code)->click();
    EXPECT_EQ(FieldText(*Box()), c.expected);
    EXPECT_EQ(FieldCaret(*Box()), c.expectedCaret);
    EXPECT_FALSE(Box()->textCursor().hasSelection());
    EXPECT_EQ(dialog.focusWidget(), Box()) << "the box takes the keyboard back";
  }
}

TEST_F(AsciiTableTest, ASecondPressPutsTheSameTokenBehindTheFirst) {
  Code(13)->click();
  Code(13)->click();
  EXPECT_EQ(FieldText(*Box()), "<0x0D><0x0D>");
  EXPECT_EQ(FieldCaret(*Box()), 12u);
}

// Enter gives "<CR>", as in the setting fields, rather than a line break that a settings file
// cannot keep; a blank stays a blank.
TEST_F(AsciiTableTest, EnterTypesTheLineBreakTokenAndSpaceABlank) {
  // 25 characters, a blank and the four of "<CR>" make 30. The second "<CR>" would need 34, "x"
  // fills place 31 and "y" finds no room.
  dialog.SetStartText(kFull.left(25));
  Select(25, 25);
  Type(Qt::Key_Space, QStringLiteral(" "));
  Type(Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(FieldText(*Box()), kFull.left(25) + " <CR>");
  // One place is left: a second token does not fit whole and is refused, a letter still goes in.
  Type(Qt::Key_Return, QStringLiteral("\r"));
  Type(Qt::Key_X, QStringLiteral("x"));
  Type(Qt::Key_Y, QStringLiteral("y"));
  EXPECT_EQ(FieldText(*Box()), kFull.left(25) + " <CR>x");
}

// One way of closing the dialog. The action receives the dialog as a parameter because each case
// builds its own.
struct CloseCase {
  const char* description;
  std::function<void(AsciiTableDialog&)> close;
  bool ok;
  QString message;
};

TEST_F(AsciiTableTest, OnlyOkAnswersAndItsAnswerOutlivesTheDialog) {
  const CloseCase cases[] = {
      {"OK", [](AsciiTableDialog& d) { d.findChild<QAbstractButton*>("Command1")->click(); }, true,
       "ab<0x07>"},
      {"Cancel", [](AsciiTableDialog& d) { d.findChild<QAbstractButton*>("Command2")->click(); },
       false, ""},
      {"the window frame", [](AsciiTableDialog& d) { d.close(); }, false, ""},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.description);
    AsciiTableDialog table;
    table.SetStartText(QStringLiteral("ab"));
    table.show();
    auto* box = table.findChild<QPlainTextEdit*>(QStringLiteral("txtMessage"));
    // The caret stands at the start after SetStartText. Without this move the answer would be
    // "<0x07>ab".
    box->moveCursor(QTextCursor::End);
    table.findChild<QAbstractButton*>(QStringLiteral("cmdASCIICode(7)"))->click();
    c.close(table);
    EXPECT_FALSE(table.isVisible());
    EXPECT_EQ(table.IsOK(), c.ok);
    EXPECT_EQ(table.Message(), c.message);
  }
}

// An empty message is also what Cancel leaves behind, so only IsOK tells an accepted empty text
// from no answer.
TEST_F(AsciiTableTest, OkWithAnEmptiedBoxAnswersAnEmptyText) {
  dialog.SetStartText(QStringLiteral("abc"));
  Box()->clear();
  Button(QStringLiteral("Command1"))->click();
  EXPECT_TRUE(dialog.IsOK());
  EXPECT_EQ(dialog.Message(), "");
}

TEST_F(AsciiTableTest, TheProgramShowsItModallyAndWaitsUntilItIsClosed) {
  bool modalWhileShown = false;
  // The timer can fire only once an event loop runs, which happens inside ShowAsciiTableModally.
  // It therefore has to be set before that call, and the locals it captures by reference are still
  // alive when it fires.
  QTimer::singleShot(0, [&] {
    modalWhileShown = QApplication::activeModalWidget() == &dialog;
    Code(1)->click();
    Button(QStringLiteral("Command1"))->click();
  });
  // Should the dialog not answer, this ends the wait rather than the test run.
  QTimer::singleShot(5000, &dialog, &QDialog::reject);
  ShowAsciiTableModally(dialog);
  EXPECT_TRUE(modalWhileShown);
  EXPECT_TRUE(dialog.IsOK());
  EXPECT_EQ(dialog.Message(), "<0x01>");
}

}  // namespace
}  // namespace krv::test
