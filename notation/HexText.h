// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace krv {

// Bytes as lower-case hex digits without separators, as state files and dry runs show reports.
std::string Hex(std::span<const std::uint8_t> bytes);

}  // namespace krv
