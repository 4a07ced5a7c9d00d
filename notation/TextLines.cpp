// SPDX-License-Identifier: GPL-3.0-or-later
#include "notation/TextLines.h"

namespace krv {

std::vector<std::span<const std::uint8_t>> SplitLines(std::span<const std::uint8_t> bytes) {
  // The files are written with CR LF, but editors and scripts change some endings and not others
  // (sed's `.*` takes a line's CR). No line can hold a line break (Save refuses a value with one,
  // and a layout line is a label and two numbers), so every CR and LF is an ending, and CR LF is
  // one ending, not two.
  std::vector<std::span<const std::uint8_t>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n')
      continue;
    lines.push_back(bytes.subspan(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < bytes.size())
    lines.push_back(bytes.subspan(start));
  return lines;
}

}  // namespace krv
