// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/FeatureReport.h"

#include <algorithm>

namespace krv {

// Builds and edits report buffers of fixed length; a request shorter than 3 bytes silently loses
// the header bytes that do not fit.
FeatureReport FeatureReport::Request(std::size_t length, std::uint8_t command,
                                     std::uint8_t parameter) {
  FeatureReport report(length);
  report.set(kReportIdByte, 0);
  report.set(kCommandByte, command);
  report.set(kParameterByte, parameter);
  return report;
}

bool FeatureReport::put(std::size_t offset, std::span<const std::uint8_t> values) {
  // Testing offset first keeps the subtraction from wrapping: with 131 bytes, offset 3 accepts up
  // to 128 values.
  if (offset > bytes_.size() || values.size() > bytes_.size() - offset)
    return false;
  std::copy(values.begin(), values.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

// Zeroes the header too, but keeps the length.
void FeatureReport::clear() {
  std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});
}

}  // namespace krv
