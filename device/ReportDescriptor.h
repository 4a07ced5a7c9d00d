// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace krv {

// The longest feature report a HID report descriptor declares, counted as Windows counts its
// FeatureReportByteLength: the data bytes of the largest feature report plus one byte for the
// report ID, which is counted even when the device uses no report IDs. 0 when the descriptor
// declares no feature report; nullopt when it is malformed (an item runs past its end, a Pop
// without a Push) or declares more than a 16-bit length can say.
std::optional<std::uint16_t> FeatureReportLength(std::span<const std::uint8_t> descriptor);

}  // namespace krv
