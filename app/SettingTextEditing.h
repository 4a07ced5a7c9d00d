// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <string_view>

#include "notation/FieldEditing.h"

class QPlainTextEdit;

namespace krv {

// A multi-line box's text as the rest of the program exchanges it: a line break is CR LF, a lone
// CR or LF stays what it is (FieldEditing.h says how the box shows them).
QString FieldText(const QPlainTextEdit& box);
// Puts a text into the box as the program does: the caret goes to its start, and a box with a
// length limit keeps the text's first characters.
void SetFieldText(QPlainTextEdit& box, const QString& text);
// The number of characters in front of the caret; with a selection, in front of its start.
std::size_t FieldCaret(const QPlainTextEdit& box);
// Puts a token in at the caret, cut back at the end to the limit of the setting text fields, as
// Enter, Space and the ASCII table's buttons do. One step of undo; the caret lands behind it.
void InsertFieldToken(QPlainTextEdit& box, std::u16string_view token);

// Holds the box to `maxLength` characters after every change, whoever makes it: typing into a
// full box is refused, a paste keeps what fits, a text put in by the program keeps its start.
void LimitFieldLength(QPlainTextEdit& box, std::size_t maxLength = kFieldTextMaxLength);

// The key press of a setting text field: Enter (13) and Space (32) put their token in at the caret
// and `keyCode` becomes 0, so the field does not take the key itself; any other key is left alone.
void InsertKeyNotation(QPlainTextEdit& field, int& keyCode);

// Enter in `box` puts "<CR>" in at the caret, as in a setting text field; other keys as usual.
void AttachLineBreakNotation(QPlainTextEdit& box);

// What a setting text field reports to the window.
struct SettingTextEvents {
  // Any mouse button released in the field: it becomes the current field.
  std::function<void(QPlainTextEdit&)> mouseReleased;
  // The field got the keyboard focus, by whatever means (Tab, Shift+Tab, a label's shortcut, a
  // click): it becomes the current field too, or an operator without a mouse could not choose the
  // field the ASCII Table edits.
  std::function<void(QPlainTextEdit&)> focused;
  // A double-click in the field: the ASCII Table command. It runs once the double-click's button
  // is up, after the release has been reported, so the field is current and no press is pending
  // while the dialog is open.
  std::function<void(QPlainTextEdit&)> doubleClicked;
};

// Makes a box a setting text field: the length limit, the key notation and the two mouse events.
void AttachSettingTextEditing(QPlainTextEdit& field, SettingTextEvents events);

}  // namespace krv
