// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace krv {

// A whole text read as a number (blanks around it allowed, an optional sign, a fraction and an
// exponent), rounded to the nearest whole number with halves to the even neighbour, and checked to
// 0..255. nullopt for anything else: an empty text, letters, 256, -1.
std::optional<std::uint8_t> ReadByteNumber(std::string_view text);

// The lenient reading of files: leading blanks skipped, the longest leading part that reads as a
// decimal number taken, 0 when there is none; rounded half to even. nullopt only when the number
// is too large for an int.
std::optional<int> ReadLeadingNumber(std::string_view text);

}  // namespace krv
