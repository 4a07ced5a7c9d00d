// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace krv {

// The JIS2 password is kept in the per-user store as a scrambled text, not as a secret: the
// scrambling only keeps it from being read at a glance. The layout (random key, length field,
// character fields, fillers) and the two factors must stay as they are, or passwords stored by
// earlier runs no longer decode.
inline constexpr int kCharacterFactor = 7;
inline constexpr int kLengthFactor = 53;
inline constexpr std::size_t kMaxPasswordLength = 8;
inline constexpr int kMaxRandomKey = 399;
inline constexpr int kScrambledFieldCount = 10;

// The products whose digit sums enter the fields were 16-bit whole numbers where the format was
// born; larger factors would give texts that such a reader cannot decode.
static_assert(kCharacterFactor * kScrambledFieldCount * kMaxRandomKey <= INT16_MAX);
static_assert(kLengthFactor * kMaxRandomKey <= INT16_MAX);

// Uniform numbers from 0 (included) to 1 (excluded).
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual double Uniform() = 0;
};
// One generator for the whole program, seeded once from the system's entropy source: seeding
// from the clock before every draw would give equal fillers within one clock tick.
RandomSource& SystemRandom();

// The sum of the decimal digits in `text`; every other character counts 0.
std::int16_t SumOfDigits(std::string_view text);

// Field `fieldNumber` (its decimal text, counted from 1) of `text` divided by `separator`, which
// is found with letter case ignored. A field that no separator follows is empty, and so is every
// field of a number that is not a positive whole number.
std::string GetField(std::string_view text, std::string_view separator,
                     std::string_view fieldNumber);

// A password's length in characters (UTF-8 text; invalid text counts its bytes).
std::size_t PasswordLength(std::string_view password);

// The scrambled text of a password of 1 to 8 characters of the single-byte code page; empty for
// any other password.
std::string EncodePassword(std::string_view password, RandomSource& random = SystemRandom());

// The password a scrambled text holds. Empty for an empty text and for every text the encoder
// cannot have written (hand-edited or damaged entries), so that such an entry never yields a
// password by accident.
std::string DecodePassword(std::string_view stored);

}  // namespace krv
