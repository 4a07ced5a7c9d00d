// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// A password kept only as a salted, iterated hash, written as one line of text:
//   pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>
// The text carries its own iteration count, so stronger settings need no new program.
inline constexpr std::string_view kPasswordHashScheme = "pbkdf2-sha256";
inline constexpr std::uint32_t kPasswordHashIterations = 600000;
// Bounds for texts from outside the program: fewer rounds make a weak hash, more would keep the
// window unresponsive for minutes on a typing error in the setting.
inline constexpr std::uint32_t kMinPasswordHashIterations = 1000;
inline constexpr std::uint32_t kMaxPasswordHashIterations = 10000000;
inline constexpr std::size_t kPasswordSaltBytes = 16;
inline constexpr std::size_t kMinPasswordSaltBytes = 8;
inline constexpr std::size_t kPasswordKeyBytes = 32;

struct PasswordHash {
  std::uint32_t iterations = 0;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> key;
};

// nullopt for a text that is not a well-formed hash within the bounds above.
std::optional<PasswordHash> ParsePasswordHash(std::string_view text);
std::string FormatPasswordHash(const PasswordHash& hash);

// The hash text of `password` with a fresh random salt; nullopt when the system's random source
// or the derivation fails, or the iterations are out of bounds.
std::optional<std::string> MakePasswordHash(std::string_view password,
                                            std::uint32_t iterations = kPasswordHashIterations);
// The same with a given salt.
std::optional<std::string> MakePasswordHash(std::string_view password,
                                            std::span<const std::uint8_t> salt,
                                            std::uint32_t iterations);

// True only when `hashText` is well formed and is the hash of `password`: a damaged hash
// matches nothing rather than letting anything in.
bool PasswordMatchesHash(std::string_view password, std::string_view hashText);

}  // namespace krv
