// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/IniText.h"

#include <cstdint>

#include "notation/CodePage.h"

namespace krv {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

void AppendChar(char32_t c, std::string& out) {
  out += codepage::EncodeUtf8(std::u32string_view(&c, 1));
}

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A UTF-16 unit written as `introducer` and hex digits (`\x41`, `%U0041`); `minDigits` to
// `maxDigits` of them. Returns the position after it, or `at` when there is none.
std::size_t ReadUnit(std::string_view text, std::size_t at, std::string_view introducer,
                     std::size_t minDigits, std::size_t maxDigits, char32_t& unit) {
  if (text.substr(at, introducer.size()) != introducer)
    return at;
  std::size_t i = at + introducer.size();
  char32_t value = 0;
  std::size_t digits = 0;
  for (; digits < maxDigits && i < text.size() && HexValue(text[i]) >= 0; ++digits, ++i)
    value = value * 16 + static_cast<char32_t>(HexValue(text[i]));
  if (digits < minDigits)
    return at;
  unit = value;
  return i;
}

// One character from UTF-16 units written one by one: a high surrogate joins the low one written
// right after it; either half alone cannot be a character. Returns `at` when no unit is there.
std::size_t AppendUnits(std::string_view text, std::size_t at, std::string_view introducer,
                        std::size_t minDigits, std::size_t maxDigits, std::string& out) {
  char32_t unit = 0;
  const std::size_t next = ReadUnit(text, at, introducer, minDigits, maxDigits, unit);
  if (next == at)
    return at;
  if (IsHighSurrogate(unit)) {
    char32_t low = 0;
    const std::size_t after = ReadUnit(text, next, introducer, minDigits, maxDigits, low);
    if (after != next && IsLowSurrogate(low)) {
      AppendChar(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
      return after;
    }
  }
  AppendChar(IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacementCharacter : unit, out);
  return next;
}

// The escape whose backslash is at `at`. Returns the position after it; `protectedEnd` is where
// trailing blanks may no longer be trimmed.
std::size_t AppendEscape(std::string_view value, std::size_t at, bool quoted, std::string& out,
                         std::size_t& protectedEnd) {
  static constexpr std::string_view kFrom = "abfnrtv\"?'\\";
  static constexpr std::string_view kTo = "\a\b\f\n\r\t\v\"?'\\";
  const std::size_t i = at + 1;
  if (i >= value.size()) {
    out += '\\';
    protectedEnd = out.size();
    return i;
  }
  const char c = value[i];
  if (const std::size_t k = kFrom.find(c); k != std::string_view::npos) {
    out += kTo[k];
    protectedEnd = out.size();
    return i + 1;
  }
  if (c == 'x' && i + 1 < value.size() && HexValue(value[i + 1]) >= 0) {
    const std::size_t next = AppendUnits(value, at, "\\x", 1, 4, out);
    protectedEnd = out.size();
    return next;
  }
  if (c >= '0' && c <= '7') {
    char32_t code = 0;
    std::size_t j = i;
    for (; j < value.size() && j < i + 3 && value[j] >= '0' && value[j] <= '7'; ++j)
      code = code * 8 + static_cast<char32_t>(value[j] - '0');
    AppendChar(code, out);
    protectedEnd = out.size();
    return j;
  }
  // Not one of Qt's escapes, so Qt did not write it: a person did, and in a Windows path
  // (C:\Users\...) the backslash and the letter are what they meant. The character after it is
  // taken literally, but a blank there is still a blank at the end of the value.
  out += '\\';
  out += c;
  protectedEnd = quoted || !IsBlank(c) ? out.size() : out.size() - 1;
  return i + 1;
}

}  // namespace

std::optional<std::string> IniUnescapedValue(std::string_view value) {
  std::string out;
  bool quoted = false;
  // Blanks outside quotes at the end of the value are dropped, as Qt drops them.
  std::size_t protectedEnd = 0;
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  while (i < value.size()) {
    const char c = value[i];
    if (c == '\\') {
      i = AppendEscape(value, i, quoted, out, protectedEnd);
      continue;
    }
    ++i;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted)
      return std::nullopt;
    out += c;
    if (quoted || !IsBlank(c))
      protectedEnd = out.size();
  }
  out.resize(protectedEnd);
  return TextOfStoredString(out);
}

std::optional<std::string> TextOfStoredString(std::string_view stored) {
  // Of Qt's own types only a string is a text; the rest (byte arrays, variants, sizes) no
  // program of ours stores.
  constexpr std::string_view kString = "@String(";
  if (stored.starts_with("@@"))
    return std::string(stored.substr(1));
  if (stored.starts_with(kString) && stored.ends_with(')'))
    return std::string(stored.substr(kString.size(), stored.size() - kString.size() - 1));
  if (stored.starts_with('@'))
    return std::nullopt;
  return std::string(stored);
}

std::string StoredStringOf(std::string_view text) {
  return text.starts_with('@') ? "@" + std::string(text) : std::string(text);
}

std::string IniEscapedValue(std::string_view text) {
  std::string out;
  bool needsQuotes = false;
  // After a numeric escape a hex digit would read as part of it, so it is escaped as well.
  bool escapeHexDigit = false;
  const auto numeric = [&out](unsigned char c) {
    constexpr std::string_view kLower = "0123456789abcdef";
    out += "\\x";
    if (c >= 16)
      out += kLower[c / 16];
    out += kLower[c % 16];
  };
  for (const char c : StoredStringOf(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == '=')
      needsQuotes = true;
    if (escapeHexDigit && HexValue(c) >= 0) {
      numeric(byte);
      continue;
    }
    escapeHexDigit = false;
    switch (c) {
      case '\0':
        out += "\\0";
        escapeHexDigit = true;
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      default:
        // Everything from 0x7F up is written as it is, as Qt writes UTF-8.
        if (byte <= 0x1F) {
          numeric(byte);
          escapeHexDigit = true;
        } else {
          out += c;
        }
    }
  }
  if (needsQuotes || out.starts_with(' ') || out.ends_with(' '))
    return '"' + out + '"';
  return out;
}

std::string IniUnescapedName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const char c = name[i];
    if (c == '\\') {
      out += '/';
      ++i;
      continue;
    }
    if (c == '%') {
      if (const std::size_t next = AppendUnits(name, i, "%U", 4, 4, out); next != i) {
        i = next;
        continue;
      }
      char32_t latin1 = 0;
      if (const std::size_t next = ReadUnit(name, i, "%", 2, 2, latin1); next != i) {
        AppendChar(latin1, out);
        i = next;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

std::string IniEscapedName(std::string_view name) {
  std::string out;
  const auto hex = [&out](char32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      out += kHexDigits[(value >> shift) & 0xF];
  };
  const std::optional<std::u32string> chars = codepage::DecodeUtf8(name);
  // Bytes that are no UTF-8 are written one by one, as the Latin-1 characters they read back as.
  std::u32string fallback;
  if (!chars) {
    for (const char c : name) fallback += static_cast<char32_t>(static_cast<unsigned char>(c));
  }
  for (const char32_t c : chars ? *chars : fallback) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else if (c == '/') {
      out += '\\';
    } else if (c <= 0xFF) {
      out += '%';
      hex(c, 2);
    } else if (c <= 0xFFFF) {
      out += "%U";
      hex(c, 4);
    } else {
      out += "%U";
      hex(0xD800 + ((c - 0x10000) >> 10), 4);
      out += "%U";
      hex(0xDC00 + ((c - 0x10000) & 0x3FF), 4);
    }
  }
  return out;
}

}  // namespace krv
