// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace krv {

// The editing rules of the setting text fields and of the ASCII table's box. Texts are UTF-16, as
// the widgets hold them: every character of the reader's code page is one unit, so positions count
// characters the way the operator sees them. A line break is CR LF, two characters, as the reader
// and the settings files expect.

// The most characters a setting text field, or the ASCII table's box, holds.
inline constexpr std::size_t kFieldTextMaxLength = 31;

// What Enter (13) and Space (32) type into a setting text field: "<CR>" and "<SP>", so that the
// field never holds a line break or a blank the operator cannot tell apart from nothing. Nothing
// for any other key, which the field takes as usual.
std::optional<std::u16string_view> KeyNotationToken(int keyCode);

// The ASCII table's token for a control character: "<0x0D>" for 13, "<0x1F>" for 31.
std::u16string HexToken(int code);

struct FieldEdit {
  std::u16string text;
  std::size_t caret = 0;
  friend bool operator==(const FieldEdit&, const FieldEdit&) = default;
};

// `token` put in front of the character at `caret` (a selection is not replaced: the caret is its
// start), then the text cut back to `maxLength` as a text put in by the program is, losing
// characters at its end. The caret lands behind the token. When the cut would reach into the
// token itself, nothing changes: text and caret stay as they were.
FieldEdit InsertToken(std::u16string_view text, std::size_t caret, std::u16string_view token,
                      std::size_t maxLength = kFieldTextMaxLength);

struct CharacterRange {
  std::size_t from = 0;
  std::size_t to = 0;
  friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

// The characters to drop after an edit left `text` longer than `maxLength`; empty when it fits.
// They are the last ones the edit added (`editEnd` is where its added characters stop), so a
// keystroke into a full field is refused, a paste keeps what fits of itself, and a text put in as
// a whole keeps its first characters. A CR LF goes whole or not at all.
CharacterRange ExcessOfEdit(std::u16string_view text, std::size_t editEnd,
                            std::size_t maxLength = kFieldTextMaxLength);

// A text box shows a text with a line break where the text holds CR LF, kept as one paragraph
// separator. A lone CR or LF, which the box would turn into a line break of its own, is shown as
// its control picture, so that a text read from the reader goes back to it unchanged.
std::u16string ShownText(std::u16string_view text);
// The inverse, from what a box holds; a line separator (Shift+Enter) is a line break too.
std::u16string TextOfShown(std::u16string_view shown);
// Positions between the two: a line break is one place shown and two characters of text. A text
// position inside a CR LF maps behind the line break.
std::size_t TextPosition(std::u16string_view shown, std::size_t shownPosition);
std::size_t ShownPosition(std::u16string_view shown, std::size_t textPosition);

}  // namespace krv
