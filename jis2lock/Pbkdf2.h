// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace krv {

// PBKDF2 with HMAC-SHA256, from the platform's own cryptography library (OpenSSL's libcrypto on
// Linux, CNG on Windows): a key derivation is not something to write by hand.
bool DerivePbkdf2Sha256(std::string_view password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> key);

// Bytes from the system's cryptographic random source; false when it has none to give.
bool FillSecureRandom(std::span<std::uint8_t> bytes);

// Compares in a time that does not depend on where the two differ.
bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Why no password can be checked on this system: the cryptography library cannot be had, or it
// fails the known-answer test below. Empty when it is usable. While there is a problem the three
// functions above fail, so that no password is taken, rightly or wrongly, on a library's word
// that cannot be trusted; callers say so instead of calling the password wrong.
std::string PasswordCryptoProblem();

namespace detail {

// A known answer of PBKDF2-HMAC-SHA256: "password" with the salt "salt", 2 iterations.
inline constexpr std::string_view kKnownPassword = "password";
inline constexpr std::string_view kKnownSalt = "salt";
inline constexpr std::uint32_t kKnownIterations = 2;
inline constexpr std::array<std::uint8_t, 32> kKnownKey = {
    0xae, 0x4d, 0x0c, 0x95, 0xaf, 0x6b, 0x46, 0xd3, 0x2d, 0x0a, 0xdf, 0xf9, 0x28, 0xf0, 0x6d, 0xd0,
    0x2a, 0x30, 0x3f, 0x8e, 0xf3, 0xc2, 0x51, 0xdf, 0xd6, 0xe2, 0xd8, 0x5a, 0x95, 0x47, 0x4c, 0x43};

// Puts the library at `path` in place of the system's, checked as the system's is, and gives its
// problem: for tests of a damaged or foreign library. Only where libcrypto is loaded on demand.
std::string UseLibcrypto(const char* path);

}  // namespace detail

}  // namespace krv
