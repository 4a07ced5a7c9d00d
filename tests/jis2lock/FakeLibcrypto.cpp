// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the system's libcrypto, each wrong in one way (chosen by the macro it is built
// with), for the tests of what the window does when the library it loads cannot be trusted.
#include <dlfcn.h>

#include <cstddef>
#include <cstring>

namespace {

// The real library, for the functions a stand-in answers rightly.
template <typename Function>
Function Real(const char* name) {
  static void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
  return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

}  // namespace

extern "C" {

unsigned long OpenSSL_version_num(void) {
#ifdef FAKE_OLD_VERSION
  return 0x1010117fUL;
#else
  return 0x30000100UL;
#endif
}

#ifndef FAKE_MISSING_FUNCTION
int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen,
                      int iter, const void* digest, int keylen, unsigned char* out) {
#ifdef FAKE_WRONG_KEY
  (void)pass, (void)passlen, (void)salt, (void)saltlen, (void)iter, (void)digest;
  std::memset(out, 0, static_cast<std::size_t>(keylen));
  return 1;
#else
  using Pbkdf2 =
      int (*)(const char*, int, const unsigned char*, int, int, const void*, int, unsigned char*);
  return Real<Pbkdf2>("PKCS5_PBKDF2_HMAC")(pass, passlen, salt, saltlen, iter, digest, keylen, out);
#endif
}
#endif

const void* EVP_sha256(void) {
  return Real<const void* (*)()>("EVP_sha256")();
}

int RAND_bytes(unsigned char* buffer, int count) {
  return Real<int (*)(unsigned char*, int)>("RAND_bytes")(buffer, count);
}

int CRYPTO_memcmp(const void* a, const void* b, std::size_t length) {
#ifdef FAKE_ALWAYS_EQUAL
  (void)a, (void)b, (void)length;
  return 0;
#else
  return std::memcmp(a, b, length);
#endif
}

}  // extern "C"
