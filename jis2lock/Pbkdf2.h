#pragma once

#include <cstdint>
#include <span>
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

}  // namespace krv
