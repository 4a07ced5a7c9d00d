// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace krv {

// Splits file bytes into lines the way the settings and layout files are read: a line ends at
// CR LF, at a lone LF and at a lone CR alike, mixed as they come. A last line without an ending
// counts; an ending at the very end of the file starts no further line.
std::vector<std::span<const std::uint8_t>> SplitLines(std::span<const std::uint8_t> bytes);

}  // namespace krv
