// SPDX-License-Identifier: GPL-3.0-or-later
#include "notation/CodePage.h"

#include <array>

namespace krv::codepage {
namespace {

// Bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

// Only 0x80 to 0x9F need the table: 0x80 gives U+20AC from its first entry, while 0xE9 is returned
// as U+00E9.
char32_t ToChar(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F)
    return kHighControls[byte - 0x80];
  return byte;
}

std::optional<std::uint8_t> ToByte(char32_t character) {
  // U+0080 to U+009F are left out here because their bytes mostly mean other characters. They go
  // through the table search instead, which finds U+0081 at index 1 and returns 0x81, but finds no
  // U+0080 and so refuses it.
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    return static_cast<std::uint8_t>(character);
  }
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == character)
      return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

// Picks the sequence length by the size of the code point and does not validate it, so callers
// must pass real characters. U+00E9 becomes C3 A9, and U+20AC becomes E2 82 AC.
std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  // A lower bound only: it is exact for ASCII, and the string grows for longer sequences.
  out.reserve(text.size());
  for (const char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Strict: the first malformed sequence rejects the whole text, and no partial result is returned.
// An empty text gives an empty string.
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t c = 0;
    // The smallest code point that needs this sequence length, used below to reject overlong
    // forms.
    char32_t minimum = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
      // A continuation byte (0x80 to 0xBF) without a lead, or a byte from 0xF8 up.
      return std::nullopt;
    }
    // Must come before the loop below, which reads `extra` bytes past the lead. The subtraction
    // cannot wrap, since i < text.size() here.
    if (extra > text.size() - i - 1)
      return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below its minimum of 0x80, and is refused as overlong; ED A0 80 gives
    // 0xD800, a surrogate, which is no character.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return std::nullopt;
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

// Cannot fail, because ToChar has a character for each byte value.
std::string ToUtf8(std::span<const std::uint8_t> bytes) {
  std::u32string chars;
  chars.reserve(bytes.size());
  for (const std::uint8_t b : bytes) chars.push_back(ToChar(b));
  return EncodeUtf8(chars);
}

std::optional<std::vector<std::uint8_t>> FromUtf8(std::string_view text) {
  const std::optional<std::u32string> chars = DecodeUtf8(text);
  if (!chars)
    return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(chars->size());
  // All or nothing: one character without a byte discards the bytes already collected.
  for (const char32_t c : *chars) {
    const std::optional<std::uint8_t> byte = ToByte(c);
    if (!byte)
      return std::nullopt;
    out.push_back(*byte);
  }
  return out;
}

}  // namespace krv::codepage
