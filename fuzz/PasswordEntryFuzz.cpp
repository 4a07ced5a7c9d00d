// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as the stored password entry, which an operator can edit by hand. Whatever the
// decoder accepts must be a password the encoder would write, and encode again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jis2lock/PasswordScrambling.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string stored(reinterpret_cast<const char*>(data), size);
  const std::string password = krv::DecodePassword(stored);
  if (!password.empty()) {
    const std::string again = krv::EncodePassword(password);
    if (krv::DecodePassword(again) != password)
      __builtin_trap();
  }
  return 0;
}
