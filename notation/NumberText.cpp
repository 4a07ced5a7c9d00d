// SPDX-License-Identifier: GPL-3.0-or-later
#include "notation/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace krv {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the longest prefix of `text` that reads as a decimal number: sign, digits, an
// optional fraction and an optional exponent. 0 when there is no digit.
std::size_t NumberPrefixLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && IsDigit(text[j])) ++j, ++digits;
    // Digits on either side of the point are enough: "5." and ".5" both count, a lone "." does
    // not.
    if (j > i + 1 || digits > 0)
      i = j;
  }
  if (digits == 0)
    return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      ++j;
    const std::size_t first = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    // An exponent without digits is left out of the number, so "1e" has a prefix of 1.
    if (j > first)
      i = j;
  }
  return i;
}

// Independent of the process's locale, which may use a decimal comma.
double ToDouble(std::string_view number) {
  // std::from_chars accepts a leading minus but no plus.
  if (!number.empty() && number.front() == '+')
    number.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars leaves `value` untouched here, so the result is chosen from the text: "1e-400"
  // gives 0 and "1e400" infinity, which the callers refuse.
  if (error == std::errc::result_out_of_range) {
    const bool tiny =
        number.find("e-") != std::string_view::npos || number.find("E-") != std::string_view::npos;
    if (tiny)
      return 0;
    return number.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return value;
}

// Halves to the even neighbour, independent of the current floating-point rounding mode.
double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5)
    return floor + 1;
  if (fraction < 0.5)
    return floor;
  // 2.5 gives 2 and 3.5 gives 4; -2.5 has the odd floor -3 and so gives -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::uint8_t> ReadByteNumber(std::string_view text) {
  text = TrimBlanks(text);
  const std::size_t length = NumberPrefixLength(text);
  if (length == 0 || length != text.size())
    return std::nullopt;
  // Rounding comes before the range check: "254.5" gives 254, but "255.5" becomes 256 and is
  // refused, while "-0.5" becomes 0 and passes.
  const double value = RoundHalfEven(ToDouble(text));
  if (!std::isfinite(value) || value < 0 || value > 255)
    return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<int> ReadLeadingNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  const std::size_t length = NumberPrefixLength(text);
  // Text without a leading number, even an empty one, counts as 0; nullopt is kept for numbers an
  // int cannot hold.
  if (length == 0)
    return 0;
  const double value = RoundHalfEven(ToDouble(text.substr(0, length)));
  if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace krv
