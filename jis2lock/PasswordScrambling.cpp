// SPDX-License-Identifier: GPL-3.0-or-later
#include "jis2lock/PasswordScrambling.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "notation/CodePage.h"

namespace krv {
namespace {

// Scrambles a short password into ten comma-terminated numbers and back. EncodePassword draws a
// key for the first field, adds digit sums computed from that key to the length and to each
// character code, and pads with random filler. DecodePassword recomputes the same sums from the
// first field, so the text alone is enough to recover the password. Both directions must therefore
// use the same offset functions and field numbering; a text that fails a check decodes to an empty
// string.
constexpr int kRandomKeyDraw = 500;
constexpr int kFillerDraw = 39;
constexpr int kMinFiller = 6;
// Draw gives 0 to 38 for the filler, so filler fields run from 6 to 44.
constexpr int kMaxFiller = kMinFiller + kFillerDraw - 1;
// Fields count from 1: the key, the length, then character k in field k + 2.
constexpr int kFirstCharacterField = 3;
constexpr char kSeparator = ',';

class MersenneRandom : public RandomSource {
 public:
  MersenneRandom() : engine_(std::random_device{}()) {}
  double Uniform() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

 private:
  std::mt19937 engine_;
};

// The integer part of `range` times a draw; a source that strays outside [0, 1) is held to it.
int Draw(RandomSource& random, int range) {
  // The cast drops the fraction: a range of 500 and a draw of 0.5 give 250.
  const int drawn = static_cast<int>(static_cast<double>(range) * random.Uniform());
  return std::clamp(drawn, 0, range - 1);
}

// A product of 1234 gives 10.
int DigitSumOf(int product) {
  return SumOfDigits(std::to_string(product));
}

// The field number is part of the product, so the same letter can get different offsets at
// different positions.
int CharacterOffset(int field, int randomKey) {
  return DigitSumOf(kCharacterFactor * field * randomKey);
}

int LengthOffset(int randomKey) {
  return DigitSumOf(randomKey * kLengthFactor);
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// A field as the encoder writes it: decimal, an optional minus sign, no leading zeros.
std::optional<int> ParseEncodedNumber(std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  // "0" passes, while "07", "-" and an empty field do not.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0'))
    return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// The ten numbers of a scrambled text, or nullopt unless it is exactly ten numbers, each
// followed by the separator.
std::optional<std::vector<int>> ScrambledFields(std::string_view stored) {
  if (std::count(stored.begin(), stored.end(), kSeparator) != kScrambledFieldCount ||
      !stored.ends_with(kSeparator)) {
    return std::nullopt;
  }
  std::vector<int> fields;
  for (int i = 1; i <= kScrambledFieldCount; ++i) {
    // GetField returns an empty string for an empty field, which ParseEncodedNumber then refuses.
    const std::optional<int> value =
        ParseEncodedNumber(GetField(stored, std::string_view(&kSeparator, 1), std::to_string(i)));
    if (!value)
      return std::nullopt;
    fields.push_back(*value);
  }
  return fields;
}

}  // namespace

RandomSource& SystemRandom() {
  // Seeded once, on the first call; later calls continue the same sequence.
  static MersenneRandom random;
  return random;
}

std::int16_t SumOfDigits(std::string_view text) {
  int sum = 0;
  for (const char c : text) {
    // Other characters, a minus sign included, are skipped. Capping at every step keeps the sum
    // within the 16-bit result: 3641 nines make 32769 and return 32767.
    if (c >= '0' && c <= '9')
      sum = std::min(sum + (c - '0'), static_cast<int>(std::numeric_limits<std::int16_t>::max()));
  }
  return static_cast<std::int16_t>(sum);
}

// A field counts only if a separator follows it: "a,b" split at "," has "a" as field 1 and nothing
// as field 2. Letters in the separator match in either case.
std::string GetField(std::string_view text, std::string_view separator,
                     std::string_view fieldNumber) {
  int field = 0;
  const auto [end, error] =
      std::from_chars(fieldNumber.data(), fieldNumber.data() + fieldNumber.size(), field);
  if (error != std::errc() || end != fieldNumber.data() + fieldNumber.size() || field < 1 ||
      separator.empty()) {
    return {};
  }
  std::size_t start = 0;
  for (int k = 1;; ++k) {
    std::size_t found = std::string_view::npos;
    for (std::size_t at = start; at + separator.size() <= text.size(); ++at) {
      if (SameIgnoringCase(text.substr(at, separator.size()), separator)) {
        found = at;
        break;
      }
    }
    if (found == std::string_view::npos)
      return {};
    if (k == field)
      return std::string(text.substr(start, found - start));
    start = found + separator.size();
  }
}

std::size_t PasswordLength(std::string_view password) {
  // Counts characters, not bytes: "é" takes two bytes in UTF-8 but counts as one. Text that does
  // not decode is measured in bytes.
  const std::optional<std::u32string> characters = codepage::DecodeUtf8(password);
  return characters ? characters->size() : password.size();
}

std::string EncodePassword(std::string_view password, RandomSource& random) {
  const std::optional<std::vector<std::uint8_t>> codes = codepage::FromUtf8(password);
  if (!codes || codes->empty() || codes->size() > kMaxPasswordLength)
    return {};
  const int n = static_cast<int>(codes->size());
  // The draw is 0 to 499, so adding 1 keeps the key off zero, where every offset would vanish. The
  // cap holds it to what DecodePassword accepts.
  const int randomKey = std::min(Draw(random, kRandomKeyDraw) + 1, kMaxRandomKey);

  std::string text = std::to_string(randomKey) + kSeparator +
                     std::to_string(n + LengthOffset(randomKey)) + kSeparator;
  for (int k = 1; k <= n; ++k) {
    const int field = k + kFirstCharacterField - 1;
    const int code = (*codes)[static_cast<std::size_t>(k - 1)];
    text += std::to_string(code + CharacterOffset(field, randomKey)) + kSeparator;
  }
  // A three-character password gets five fillers, so the number of fields does not give the length
  // away.
  for (int filler = n; filler < static_cast<int>(kMaxPasswordLength); ++filler) {
    text += std::to_string(Draw(random, kFillerDraw) + kMinFiller) + kSeparator;
  }
  return text;
}

std::string DecodePassword(std::string_view stored) {
  const std::optional<std::vector<int>> fields = ScrambledFields(stored);
  if (!fields)
    return {};
  const auto at = [&](int field) { return (*fields)[static_cast<std::size_t>(field - 1)]; };

  const int randomKey = at(1);
  // Checked before any offset is computed, which also bounds the products built from the key.
  if (randomKey < 1 || randomKey > kMaxRandomKey)
    return {};
  // With a length field of 15 and an offset of 12, n is 3: characters sit in fields 3 to 5 and
  // filler in 6 to 10.
  const int n = at(2) - LengthOffset(randomKey);
  if (n < 1 || n > static_cast<int>(kMaxPasswordLength))
    return {};

  std::u32string password;
  const int lastCharacterField = n + kFirstCharacterField - 1;
  for (int field = kFirstCharacterField; field <= lastCharacterField; ++field) {
    const int code = at(field) - CharacterOffset(field, randomKey);
    // Has to come before the cast, which would wrap 256 to 0 and yield a wrong character.
    if (code < 0 || code > std::numeric_limits<std::uint8_t>::max())
      return {};
    password.push_back(codepage::ToChar(static_cast<std::uint8_t>(code)));
  }
  for (int field = lastCharacterField + 1; field <= kScrambledFieldCount; ++field) {
    // Filler carries no data, but a value outside the encoder's range marks a text it did not
    // write.
    if (at(field) < kMinFiller || at(field) > kMaxFiller)
      return {};
  }
  return codepage::EncodeUtf8(password);
}

}  // namespace krv
