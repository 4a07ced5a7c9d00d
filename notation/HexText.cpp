// SPDX-License-Identifier: GPL-3.0-or-later
#include "notation/HexText.h"

namespace krv {

// Writes each byte's high half first, so 0x0A becomes "0a"; an empty input gives an empty string.
std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

}  // namespace krv
