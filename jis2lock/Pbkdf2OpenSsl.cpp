#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <limits>

#include "jis2lock/Pbkdf2.h"

#ifdef KRV_LIBCRYPTO_ON_DEMAND
#include <dlfcn.h>
#endif

namespace krv {

namespace {

// The four libcrypto functions the password needs.
struct Libcrypto {
  decltype(&PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&RAND_bytes) randomBytes = nullptr;
  decltype(&CRYPTO_memcmp) memcmp = nullptr;
};

#ifdef KRV_LIBCRYPTO_ON_DEMAND

#define KRV_TEXT(x) #x
#define KRV_VALUE_TEXT(x) KRV_TEXT(x)
#ifdef OPENSSL_SHLIB_VERSION
constexpr const char* kLibcrypto = "libcrypto.so." KRV_VALUE_TEXT(OPENSSL_SHLIB_VERSION);
#else
constexpr const char* kLibcrypto = "libcrypto.so." SHLIB_VERSION_NUMBER;
#endif

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// The window loads libcrypto when a JIS2 password is first checked or set, not at start-up:
// loading it and binding its thousands of symbols was a good part of the window's start, for a
// password most sessions never ask for. Loaded once and kept; nullptr when it cannot be had, and
// the password then fails as a failed derivation does.
const Libcrypto* Crypto() {
  static const Libcrypto crypto = [] {
    Libcrypto found;
    void* library = dlopen(kLibcrypto, RTLD_NOW | RTLD_LOCAL);
    if (!library || !Find(library, "PKCS5_PBKDF2_HMAC", found.pbkdf2) ||
        !Find(library, "EVP_sha256", found.sha256) ||
        !Find(library, "RAND_bytes", found.randomBytes) ||
        !Find(library, "CRYPTO_memcmp", found.memcmp)) {
      return Libcrypto{};
    }
    return found;
  }();
  return crypto.pbkdf2 ? &crypto : nullptr;
}

#else

const Libcrypto* Crypto() {
  static const Libcrypto crypto{&PKCS5_PBKDF2_HMAC, &EVP_sha256, &RAND_bytes, &CRYPTO_memcmp};
  return &crypto;
}

#endif

}  // namespace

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
