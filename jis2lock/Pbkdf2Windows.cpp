// SPDX-License-Identifier: GPL-3.0-or-later
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <array>
#include <limits>
#include <vector>

#include "jis2lock/Pbkdf2.h"

namespace krv {
namespace {

// Success and informational codes are zero or positive; warnings and errors have the top bit set,
// so they are negative in this signed type.
bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

// CNG is part of Windows, but a password is still only trusted to it once it has given the known
// answer.
std::string KnownAnswerProblem() {
  std::array<std::uint8_t, detail::kKnownKey.size()> key{};
  const auto* salt = reinterpret_cast<const std::uint8_t*>(detail::kKnownSalt.data());
  // Goes through the same function real passwords use, so its size checks and buffer copies are
  // tested along with CNG.
  if (!DerivePbkdf2Sha256(detail::kKnownPassword,
                          std::span<const std::uint8_t>(salt, detail::kKnownSalt.size()),
                          detail::kKnownIterations, key) ||
      key != detail::kKnownKey) {
    return "Windows' cryptography (CNG) derives a wrong key in the known-answer test of "
           "PBKDF2-HMAC-SHA256";
  }
  return {};
}

}  // namespace

std::string PasswordCryptoProblem() {
  // The test runs on the first call only; later calls return a copy of the kept result.
  static const std::string problem = KnownAnswerProblem();
  return problem;
}

bool DerivePbkdf2Sha256(std::string_view password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> key) {
  constexpr auto kUlongMax = static_cast<std::size_t>(std::numeric_limits<ULONG>::max());
  // ULONG has 32 bits, so in a 64-bit build an unchecked size of 4294967297 would be cast to 1.
  if (password.size() > kUlongMax || salt.size() > kUlongMax || key.size() > kUlongMax ||
      iterations == 0) {
    return false;
  }
  BCRYPT_ALG_HANDLE hmac = nullptr;
  // The derivation needs a keyed hash as its pseudorandom function, hence the HMAC flag on the
  // SHA-256 provider.
  if (!Succeeded(BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr,
                                             BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
    return false;
  }
  // The call takes non-const buffers although it only reads the password and the salt.
  std::vector<UCHAR> passwordBytes(password.begin(), password.end());
  std::vector<UCHAR> saltBytes(salt.begin(), salt.end());
  const NTSTATUS status =
      BCryptDeriveKeyPBKDF2(hmac, passwordBytes.data(), static_cast<ULONG>(passwordBytes.size()),
                            saltBytes.data(), static_cast<ULONG>(saltBytes.size()), iterations,
                            key.data(), static_cast<ULONG>(key.size()), 0);
  // The status is held until the copy is wiped and the handle closed, so both happen on failure
  // too. Unlike a plain memset, this wipe is not optimised away.
  SecureZeroMemory(passwordBytes.data(), passwordBytes.size());
  BCryptCloseAlgorithmProvider(hmac, 0);
  return Succeeded(status);
}

bool FillSecureRandom(std::span<std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<ULONG>::max()))
    return false;
  // A null algorithm handle is accepted only together with this flag.
  return Succeeded(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size())
    return false;
  // Differing bits pile up instead of ending the loop: 0x43 against 0x42 leaves 1, which no later
  // byte can clear. Being volatile, the value is really updated at each step.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
  return difference == 0;
}

}  // namespace krv
