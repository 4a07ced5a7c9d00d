// SPDX-License-Identifier: GPL-3.0-or-later
#include "jis2lock/PasswordHash.h"

#include <charconv>

#include "jis2lock/Pbkdf2.h"

namespace krv {
namespace {

// Turns a password into a one-line salted hash text and checks typed passwords against such texts.
// MakePasswordHash obtains a salt, derives the key and formats the fields; PasswordMatchesHash
// parses a text, derives a key again with the salt and iteration count found in it, and compares
// the two. Making and parsing apply the same bounds, so a text made here also parses here.
constexpr char kFieldSeparator = '$';
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::string ToHex(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text.push_back(kHexDigits[b >> 4]);
    text.push_back(kHexDigits[b & 0x0F]);
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
  // An odd length has to go first, since the loop takes two characters at a time and would read
  // past the end.
  if (text.size() % 2 != 0)
    return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t byte = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    // from_chars stops at the first non-digit without an error, so "7g" would pass as 7; comparing
    // the end rejects it.
    if (error != std::errc() || end != text.data() + i + 2)
      return std::nullopt;
    bytes.push_back(byte);
  }
  return bytes;
}

// Splits at the first separator: the part before it, and `text` keeps the rest.
std::optional<std::string_view> TakeField(std::string_view& text) {
  const std::size_t at = text.find(kFieldSeparator);
  if (at == std::string_view::npos)
    return std::nullopt;
  const std::string_view field = text.substr(0, at);
  text.remove_prefix(at + 1);
  return field;
}

bool IterationsInBounds(std::uint32_t iterations) {
  return iterations >= kMinPasswordHashIterations && iterations <= kMaxPasswordHashIterations;
}

}  // namespace

std::optional<PasswordHash> ParsePasswordHash(std::string_view text) {
  // Each call cuts one field off the front, so the order matters and `text` is left holding the
  // key. A further separator in that rest fails as hex.
  const std::optional<std::string_view> scheme = TakeField(text);
  const std::optional<std::string_view> iterationsText = TakeField(text);
  const std::optional<std::string_view> saltText = TakeField(text);
  if (!scheme || *scheme != kPasswordHashScheme || !iterationsText || !saltText)
    return std::nullopt;

  PasswordHash hash;
  const auto [end, error] = std::from_chars(
      iterationsText->data(), iterationsText->data() + iterationsText->size(), hash.iterations);
  // A number too large for 32 bits comes back as an error, and trailing characters show in the end
  // pointer.
  if (error != std::errc() || end != iterationsText->data() + iterationsText->size() ||
      !IterationsInBounds(hash.iterations)) {
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> salt = FromHex(*saltText);
  std::optional<std::vector<std::uint8_t>> key = FromHex(text);
  if (!salt || salt->size() < kMinPasswordSaltBytes || !key || key->size() != kPasswordKeyBytes)
    return std::nullopt;
  hash.salt = std::move(*salt);
  hash.key = std::move(*key);
  return hash;
}

std::string FormatPasswordHash(const PasswordHash& hash) {
  return std::string(kPasswordHashScheme) + kFieldSeparator + std::to_string(hash.iterations) +
         kFieldSeparator + ToHex(hash.salt) + kFieldSeparator + ToHex(hash.key);
}

std::optional<std::string> MakePasswordHash(std::string_view password, std::uint32_t iterations) {
  std::vector<std::uint8_t> salt(kPasswordSaltBytes);
  // Without random bytes there is no hash at all, rather than one with an all-zero salt.
  if (!FillSecureRandom(salt))
    return std::nullopt;
  return MakePasswordHash(password, salt, iterations);
}

std::optional<std::string> MakePasswordHash(std::string_view password,
                                            std::span<const std::uint8_t> salt,
                                            std::uint32_t iterations) {
  if (!IterationsInBounds(iterations) || salt.size() < kMinPasswordSaltBytes)
    return std::nullopt;
  PasswordHash hash{iterations, std::vector<std::uint8_t>(salt.begin(), salt.end()),
                    std::vector<std::uint8_t>(kPasswordKeyBytes)};
  // hash.key already has its full size here, and the derivation fills it in place.
  if (!DerivePbkdf2Sha256(password, hash.salt, iterations, hash.key))
    return std::nullopt;
  return FormatPasswordHash(hash);
}

bool PasswordMatchesHash(std::string_view password, std::string_view hashText) {
  const std::optional<PasswordHash> hash = ParsePasswordHash(hashText);
  if (!hash)
    return false;
  std::vector<std::uint8_t> key(kPasswordKeyBytes);
  // The order keeps a failed derivation from ever being compared: `key` starts as zeros and counts
  // only once it has been derived.
  return DerivePbkdf2Sha256(password, hash->salt, hash->iterations, key) &&
         EqualInConstantTime(key, hash->key);
}

}  // namespace krv
