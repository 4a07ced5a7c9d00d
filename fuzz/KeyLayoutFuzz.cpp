// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a keyboard layout file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "settings/KeyMapTable.h"

// Feeds the input bytes to ReadKeyLayout over a built-in starting table, and traps if more entries
// are reported read than kKeyLayoutLines allows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  krv::KeyMapTable table = krv::BuiltInOthersKeyTable();
  const krv::KeyLayoutReadResult result =
      krv::ReadKeyLayout(std::span<const std::uint8_t>(data, size), table);
  if (result.entriesRead > krv::kKeyLayoutLines)
    __builtin_trap();
  return 0;
}
