// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a HID report descriptor, which a device (or something posing as one) hands over
// before anything else. The count must end, stay within the bytes and never overflow.
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  krv::FeatureReportLength(std::span(data, size));
  return 0;
}
