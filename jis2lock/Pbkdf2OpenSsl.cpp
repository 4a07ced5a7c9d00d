// SPDX-License-Identifier: GPL-3.0-or-later
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <cstdio>
#include <limits>

#include "jis2lock/Pbkdf2.h"

#ifdef KRV_LIBCRYPTO_ON_DEMAND
#include <dlfcn.h>
#endif

namespace krv {

namespace {

// The libcrypto functions the password needs.
struct Libcrypto {
  decltype(&PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&RAND_bytes) randomBytes = nullptr;
  decltype(&CRYPTO_memcmp) memcmp = nullptr;
  decltype(&OpenSSL_version_num) version = nullptr;
};

// The library with what is wrong with it; its functions are used only while nothing is.
struct CheckedLibcrypto {
  Libcrypto functions;
  std::string problem;
};

#ifdef KRV_LIBCRYPTO_ON_DEMAND

#define KRV_TEXT(x) #x
#define KRV_VALUE_TEXT(x) KRV_TEXT(x)
#ifdef OPENSSL_SHLIB_VERSION
constexpr const char* kLibcrypto = "libcrypto.so." KRV_VALUE_TEXT(OPENSSL_SHLIB_VERSION);
#else
constexpr const char* kLibcrypto = "libcrypto.so." SHLIB_VERSION_NUMBER;
#endif

#else

// krvctl links libcrypto in statically: its copy is the one it was built with, and no library
// found on the system can stand in for it. The known-answer test still runs, as it costs nothing.
constexpr const char* kLibcrypto = "libcrypto (linked in)";

#endif

// A library is asked a question whose answer is known before any password is trusted to it: one
// that loads but answers wrongly could otherwise let a wrong password pass.
std::string KnownAnswerProblem(const Libcrypto& crypto) {
  const unsigned long version = crypto.version();
  if ((version >> 28) != 3) {
    char text[32];
    std::snprintf(text, sizeof text, "%lx", version);
    return std::string("it is version ") + text + ", not 3.x";
  }
  std::array<std::uint8_t, detail::kKnownKey.size()> key{};
  const auto* salt = reinterpret_cast<const unsigned char*>(detail::kKnownSalt.data());
  if (crypto.pbkdf2(detail::kKnownPassword.data(), static_cast<int>(detail::kKnownPassword.size()),
                    salt, static_cast<int>(detail::kKnownSalt.size()),
                    static_cast<int>(detail::kKnownIterations), crypto.sha256(),
                    static_cast<int>(key.size()), key.data()) != 1 ||
      key != detail::kKnownKey) {
    return "it derives a wrong key in the known-answer test of PBKDF2-HMAC-SHA256";
  }
  std::array<std::uint8_t, detail::kKnownKey.size()> other = detail::kKnownKey;
  other.back() ^= 1;
  if (crypto.memcmp(key.data(), detail::kKnownKey.data(), key.size()) != 0 ||
      crypto.memcmp(key.data(), other.data(), key.size()) == 0) {
    return "its comparison of two keys answers wrongly";
  }
  std::array<std::uint8_t, 16> first{};
  std::array<std::uint8_t, 16> second{};
  if (crypto.randomBytes(first.data(), static_cast<int>(first.size())) != 1 ||
      crypto.randomBytes(second.data(), static_cast<int>(second.size())) != 1 || first == second) {
    return "its random source gives no random bytes";
  }
  return {};
}

CheckedLibcrypto Checked(Libcrypto functions, const char* name) {
  std::string problem = KnownAnswerProblem(functions);
  if (!problem.empty())
    return {{}, std::string(name) + ": " + problem};
  return {functions, {}};
}

#ifdef KRV_LIBCRYPTO_ON_DEMAND

template <typename Function>
bool Find(void* library, const char* symbol, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, symbol));
  return function != nullptr;
}

CheckedLibcrypto Load(const char* name) {
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    return {{}, std::string(name) + " cannot be loaded (" + (why ? why : "no reason given") + ")"};
  }
  Libcrypto found;
  for (const auto& [symbol, present] :
       {std::pair{"PKCS5_PBKDF2_HMAC", Find(library, "PKCS5_PBKDF2_HMAC", found.pbkdf2)},
        std::pair{"EVP_sha256", Find(library, "EVP_sha256", found.sha256)},
        std::pair{"RAND_bytes", Find(library, "RAND_bytes", found.randomBytes)},
        std::pair{"CRYPTO_memcmp", Find(library, "CRYPTO_memcmp", found.memcmp)},
        std::pair{"OpenSSL_version_num", Find(library, "OpenSSL_version_num", found.version)}}) {
    if (!present)
      return {{}, std::string(name) + " has no function " + symbol};
  }
  return Checked(found, name);
}

// The window loads libcrypto when a JIS2 password is first checked or set, not at start-up:
// loading it and binding its thousands of symbols was a good part of the window's start, for a
// password most sessions never ask for. Loaded and checked once, and kept.
CheckedLibcrypto& Current() {
  static CheckedLibcrypto crypto = Load(kLibcrypto);
  return crypto;
}

#else

CheckedLibcrypto& Current() {
  static CheckedLibcrypto crypto =
      Checked({&PKCS5_PBKDF2_HMAC, &EVP_sha256, &RAND_bytes, &CRYPTO_memcmp, &OpenSSL_version_num},
              kLibcrypto);
  return crypto;
}

#endif

const Libcrypto* Crypto() {
  const CheckedLibcrypto& crypto = Current();
  return crypto.problem.empty() ? &crypto.functions : nullptr;
}

}  // namespace

std::string PasswordCryptoProblem() {
  return Current().problem;
}

#ifdef KRV_LIBCRYPTO_ON_DEMAND
std::string detail::UseLibcrypto(const char* path) {
  Current() = Load(path);
  return Current().problem;
}
#endif

bool DerivePbkdf2Sha256(std::string_view password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> key) {
  constexpr auto kIntMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
  if (password.size() > kIntMax || salt.size() > kIntMax || key.size() > kIntMax ||
      iterations == 0 || iterations > kIntMax) {
    return false;
  }
  const Libcrypto* crypto = Crypto();
  return crypto && crypto->pbkdf2(password.data(), static_cast<int>(password.size()), salt.data(),
                                  static_cast<int>(salt.size()), static_cast<int>(iterations),
                                  crypto->sha256(), static_cast<int>(key.size()), key.data()) == 1;
}

bool FillSecureRandom(std::span<std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return false;
  const Libcrypto* crypto = Crypto();
  return crypto && crypto->randomBytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const Libcrypto* crypto = Crypto();
  return crypto && a.size() == b.size() && crypto->memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace krv
