// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as a hidraw node's uevent file in sysfs, which the reader search by IDs reads for every
// HID device attached, the reader's or not.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/SysfsDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  krv::ParseHidId(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
