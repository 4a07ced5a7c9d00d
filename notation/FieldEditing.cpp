// SPDX-License-Identifier: GPL-3.0-or-later
#include "notation/FieldEditing.h"

#include <algorithm>

namespace krv {
namespace {

// Holds the editing rules of a length-limited text field and the mapping between its text and what
// a text box shows. InsertToken builds the full text first and lets ExcessOfEdit choose what to
// cut. ShownText and TextOfShown convert whole texts, and TextPosition and ShownPosition convert
// carets to match, both working from the shown form. A CR LF pair counts as one unit throughout,
// though it takes two characters of text.
constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kParagraphSeparator = u'\u2029';
constexpr char16_t kLineSeparator = u'\u2028';
constexpr char16_t kCarriageReturnPicture = u'\u240D';
constexpr char16_t kLineFeedPicture = u'\u240A';

bool IsShownLineBreak(char16_t c) {
  return c == kParagraphSeparator || c == kLineSeparator || c == kLineFeed;
}

// `position` is a gap between characters, so both ends of the text are never inside a pair.
bool IsInsideLineBreak(std::u16string_view text, std::size_t position) {
  return position > 0 && position < text.size() && text[position - 1] == kCarriageReturn &&
         text[position] == kLineFeed;
}

}  // namespace

std::optional<std::u16string_view> KeyNotationToken(int keyCode) {
  switch (keyCode) {
    case 13:
      return u"<CR>";
    case 32:
      return u"<SP>";
    default:
      return std::nullopt;
  }
}

std::u16string HexToken(int code) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Only the low eight bits count, which keeps both digit indexes below 16: 300 becomes "<0x2C>".
  const auto byte = static_cast<unsigned>(code) & 0xFFu;
  return std::u16string(u"<0x") + kDigits[byte >> 4] + kDigits[byte & 0xFu] + u'>';
}

FieldEdit InsertToken(std::u16string_view text, std::size_t caret, std::u16string_view token,
                      std::size_t maxLength) {
  const std::size_t at = std::min(caret, text.size());
  FieldEdit edit;
  edit.text.reserve(text.size() + token.size());
  edit.text.append(text.substr(0, at)).append(token).append(text.substr(at));
  // Passing the text's end as the edit's end makes the cut fall on the last characters. With a
  // limit of 31, "<CR>" put at 10 into 30 characters gives 34 and drops 31 to 34; put at 29 it
  // would end at 33, so it is refused.
  const CharacterRange drop = ExcessOfEdit(edit.text, edit.text.size(), maxLength);
  // Half a token would reach the reader as plain characters ("<C"): like a key typed into a full
  // field, a token that cannot go in whole is refused.
  if (drop.to > drop.from && drop.from < at + token.size())
    return FieldEdit{std::u16string(text), at};
  edit.text.erase(drop.from, drop.to - drop.from);
  edit.caret = at + token.size();
  return edit;
}

CharacterRange ExcessOfEdit(std::u16string_view text, std::size_t editEnd, std::size_t maxLength) {
  if (text.size() <= maxLength) {
    return {};
  }
  const std::size_t excess = text.size() - maxLength;
  CharacterRange drop;
  // With 34 characters, a limit of 31 and an edit ending at 10, this drops 7 to 10. The lower
  // bound keeps the next subtraction from wrapping when the edit ends before `excess`.
  drop.to = std::clamp(editEnd, excess, text.size());
  drop.from = drop.to - excess;
  // Both ends only move outward, so the result may be shorter than the limit but never longer.
  if (IsInsideLineBreak(text, drop.from)) {
    --drop.from;
  }
  if (IsInsideLineBreak(text, drop.to)) {
    ++drop.to;
  }
  return drop;
}

std::u16string ShownText(std::u16string_view text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Must be tested before the lone CR, or each pair would show as two pictures.
    if (IsInsideLineBreak(text, i + 1)) {
      shown += kParagraphSeparator;
      ++i;
    } else if (text[i] == kCarriageReturn) {
      shown += kCarriageReturnPicture;
    } else if (text[i] == kLineFeed) {
      shown += kLineFeedPicture;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

std::u16string TextOfShown(std::u16string_view shown) {
  std::u16string text;
  text.reserve(shown.size());
  for (const char16_t c : shown) {
    if (IsShownLineBreak(c)) {
      text += u"\r\n";
    } else if (c == kCarriageReturnPicture) {
      text += kCarriageReturn;
    } else if (c == kLineFeedPicture) {
      text += kLineFeed;
    } else {
      text += c;
    }
  }
  return text;
}

std::size_t TextPosition(std::u16string_view shown, std::size_t shownPosition) {
  const std::size_t end = std::min(shownPosition, shown.size());
  const auto breaks = std::count_if(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(end),
                                    IsShownLineBreak);
  // Each break before the position adds one: in "a", break, "b", shown position 2 is text position
  // 3.
  return end + static_cast<std::size_t>(breaks);
}

std::size_t ShownPosition(std::u16string_view shown, std::size_t textPosition) {
  std::size_t counted = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Text position 2, between the CR and LF of "a\r\nb", is passed over as the count goes from 1
    // to 3, giving shown position 2, behind the break.
    if (counted >= textPosition) {
      return i;
    }
    counted += IsShownLineBreak(shown[i]) ? 2 : 1;
  }
  return shown.size();
}

}  // namespace krv
