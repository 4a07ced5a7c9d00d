#include "notation/TextLines.h"

#include <algorithm>

namespace krv {

std::vector<std::span<const std::uint8_t>> SplitLines(std::span<const std::uint8_t> bytes) {
  // The files are written with CR LF, but a file edited on Linux may have lost every CR; read as
  // CR-separated it would be one long first line.
  const bool lfOnly = std::find(bytes.begin(), bytes.end(), '\r') == bytes.end();
  const std::uint8_t end = lfOnly ? '\n' : '\r';
  std::vector<std::span<const std::uint8_t>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != end)
      continue;
    lines.push_back(bytes.subspan(start, i - start));
    if (!lfOnly && i + 1 < bytes.size() && bytes[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < bytes.size())
    lines.push_back(bytes.subspan(start));
  return lines;
}

}  // namespace krv
