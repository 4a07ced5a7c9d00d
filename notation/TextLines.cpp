#include "notation/TextLines.h"

namespace krv {

std::vector<std::span<const std::uint8_t>> SplitLines(std::span<const std::uint8_t> bytes) {
  std::vector<std::span<const std::uint8_t>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r')
      continue;
    lines.push_back(bytes.subspan(start, i - start));
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < bytes.size())
    lines.push_back(bytes.subspan(start));
  return lines;
}

}  // namespace krv
