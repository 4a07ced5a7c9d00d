// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingTextEditing.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string_view>
#include <utility>

namespace krv {
namespace {

std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// What the box holds, before a separator is turned into a line feed or a no-break space into a
// blank, as the box's plain text would.
QString ShownOf(const QPlainTextEdit& box) {
  return box.document()->toRawText();
}

void PlaceCaret(QPlainTextEdit& box, const QString& shown, std::size_t caret) {
  QTextCursor cursor = box.textCursor();
  cursor.setPosition(static_cast<int>(ShownPosition(View(shown), caret)));
  box.setTextCursor(cursor);
}

// Cuts the box back after each change; the change's end is kept from the document's report
// because the text alone cannot tell a keystroke at the start from one at the end.
class LengthLimit : public QObject {
 public:
  LengthLimit(QPlainTextEdit& box, std::size_t maxLength)
      : QObject(&box), box_(box), maxLength_(maxLength) {
    connect(box.document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { editEnd_ = position + added; });
    connect(&box, &QPlainTextEdit::textChanged, this, &LengthLimit::Enforce);
  }

 private:
  void Enforce() {
    const QString shown = ShownOf(box_);
    const std::u16string text = TextOfShown(View(shown));
    if (text.size() <= maxLength_) {
      return;
    }
    // A whole new text is reported with the document's closing separator counted in.
    const auto shownEnd = std::min(static_cast<std::size_t>(std::max(editEnd_, 0)),
                                   static_cast<std::size_t>(shown.size()));
    const CharacterRange drop = ExcessOfEdit(text, TextPosition(View(shown), shownEnd), maxLength_);
    QTextCursor cut(box_.document());
    // One step of undo with the change that overflowed, so undo never brings the excess back.
    cut.joinPreviousEditBlock();
    cut.setPosition(static_cast<int>(ShownPosition(View(shown), drop.from)));
    cut.setPosition(static_cast<int>(ShownPosition(View(shown), drop.to)), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.endEditBlock();
  }

  QPlainTextEdit& box_;
  std::size_t maxLength_;
  int editEnd_ = 0;
};

// The character a key press types, as a text box's key-press event is given it. Every key that
// would make a line break counts as Enter, so none ever reaches a setting text field.
int TypedCharacterCode(const QKeyEvent& key) {
  if (key.matches(QKeySequence::InsertParagraphSeparator) ||
      key.matches(QKeySequence::InsertLineSeparator)) {
    return 13;
  }
  const QString text = key.text();
  return text.size() == 1 ? text.front().unicode() : 0;
}

class SettingTextEditing : public QObject {
 public:
  SettingTextEditing(QPlainTextEdit& field, SettingTextEvents events)
      : QObject(&field), field_(field), viewport_(field.viewport()), events_(std::move(events)) {
    field.installEventFilter(this);
    // The mouse is seen by the viewport, not by the box around it.
    viewport_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &field_ && event->type() == QEvent::KeyPress) {
      return KeyPress(*static_cast<QKeyEvent*>(event));
    }
    if (watched == &field_ && event->type() == QEvent::FocusIn && events_.focused) {
      events_.focused(field_);
    }
    // Kept from the start: the viewport still has events while the box around it is destroyed.
    if (watched == viewport_) {
      switch (event->type()) {
        case QEvent::MouseButtonPress:
          doubleClickPending_ = false;
          break;
        case QEvent::MouseButtonDblClick:
          doubleClickPending_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
          break;
        case QEvent::MouseButtonRelease:
          MouseRelease();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  bool KeyPress(const QKeyEvent& key) {
    int keyCode = TypedCharacterCode(key);
    if (keyCode == 0) {
      return false;
    }
    InsertKeyNotation(field_, keyCode);
    return keyCode == 0;
  }

  void MouseRelease() {
    if (events_.mouseReleased) {
      events_.mouseReleased(field_);
    }
    if (std::exchange(doubleClickPending_, false) && events_.doubleClicked) {
      events_.doubleClicked(field_);
    }
  }

  QPlainTextEdit& field_;
  QWidget* viewport_;
  SettingTextEvents events_;
  bool doubleClickPending_ = false;
};

// Enter in a box whose text goes into a setting field: "<CR>", as the field itself would take it,
// instead of a line break that a settings file cannot keep.
class LineBreakNotation : public QObject {
 public:
  explicit LineBreakNotation(QPlainTextEdit& box) : QObject(&box), box_(box) {
    box.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &box_ || event->type() != QEvent::KeyPress ||
        TypedCharacterCode(*static_cast<QKeyEvent*>(event)) != '\r') {
      return false;
    }
    int keyCode = '\r';
    InsertKeyNotation(box_, keyCode);
    return true;
  }

 private:
  QPlainTextEdit& box_;
};

}  // namespace

QString FieldText(const QPlainTextEdit& box) {
  return ToQString(TextOfShown(View(ShownOf(box))));
}

void SetFieldText(QPlainTextEdit& box, const QString& text) {
  box.setPlainText(ToQString(ShownText(View(text))));
}

std::size_t FieldCaret(const QPlainTextEdit& box) {
  return TextPosition(View(ShownOf(box)),
                      static_cast<std::size_t>(box.textCursor().selectionStart()));
}

void InsertFieldToken(QPlainTextEdit& box, std::u16string_view token) {
  const std::u16string text = TextOfShown(View(ShownOf(box)));
  const FieldEdit edit = InsertToken(text, FieldCaret(box), token);
  const QString shown = ToQString(ShownText(edit.text));
  if (shown != ShownOf(box)) {
    QTextCursor all(box.document());
    all.select(QTextCursor::Document);
    all.insertText(shown);
  }
  PlaceCaret(box, shown, edit.caret);
}

void LimitFieldLength(QPlainTextEdit& box, std::size_t maxLength) {
  new LengthLimit(box, maxLength);
}

void InsertKeyNotation(QPlainTextEdit& field, int& keyCode) {
  const std::optional<std::u16string_view> token = KeyNotationToken(keyCode);
  if (!token) {
    return;
  }
  InsertFieldToken(field, *token);
  keyCode = 0;
}

void AttachLineBreakNotation(QPlainTextEdit& box) {
  new LineBreakNotation(box);
}

void AttachSettingTextEditing(QPlainTextEdit& field, SettingTextEvents events) {
  LimitFieldLength(field);
  new SettingTextEditing(field, std::move(events));
}

}  // namespace krv
