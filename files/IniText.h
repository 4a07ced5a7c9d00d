// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krv {

// The text rules of the per-user store's INI format, the one Qt's settings class writes: how a
// value and a section or key name are written into a line, and how one is read back. Texts are
// UTF-8 on both sides.
//
// Files the window wrote with Qt read back exactly. Where an operator's hand-edited file holds
// something Qt never writes, the reader follows one rule, the same in every program, chosen for
// what a person typing the file most plausibly meant:
// - An escape that is none of Qt's (`\U`, `\d`, `\ `, `\x` without a hex digit) stands for the
//   backslash and the character as typed: `C:\Users\me\de.key` is that path. Qt drops both.
// - `\x` takes at most four hex digits, one UTF-16 unit, so `\x41BC` is "A" then "BC"; two units
//   that make a surrogate pair join into one character, and a lone half becomes U+FFFD. Octal
//   escapes take at most three digits, as in C.
// - Bytes outside the escapes are kept as they stand, valid UTF-8 or not: a path in another
//   encoding still names its file.
// - `%XX` and `%UXXXX` in section and key names are decoded as Qt encodes names.
// - A value `@String(...)` is the text inside the brackets, as Qt reads it; `@@` at the start
//   stands for one "@"; any other value starting with "@" is one of Qt's own types and no text.

// The value part of a line (after "="), comment and line breaks already gone. nullopt when it is
// no single text: a list (a "," outside quotes) or one of Qt's own types.
std::optional<std::string> IniUnescapedValue(std::string_view value);

// The value part for `text` as Qt writes it: escapes for the backslash, the quote and control
// characters, quotes around a text with ";", "," or "=" or blanks at either end, a leading "@"
// doubled. Every text, any bytes at all, reads back unchanged through IniUnescapedValue.
std::string IniEscapedValue(std::string_view text);

// A stored string as Qt reads it back, in the registry as in an INI file: "@@" at the start
// stands for one "@", "@String(...)" for the text inside; any other "@" at the start marks one of
// Qt's own types (no text).
std::optional<std::string> TextOfStoredString(std::string_view stored);
// The string Qt stores for a text: a leading "@" doubled.
std::string StoredStringOf(std::string_view text);

// A section or key name as it appears between the brackets or before "=", blanks already
// trimmed: "%XX" and "%UXXXX" decoded, a backslash standing for "/" (Qt's group separator).
std::string IniUnescapedName(std::string_view name);

// A section or key name as Qt writes it: letters, digits, "_", "-" and "." as they are, "/" as a
// backslash, every other character as "%XX" or "%UXXXX".
std::string IniEscapedName(std::string_view name);

}  // namespace krv
