// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/ReportDescriptor.h"

#include <cstddef>
#include <map>
#include <vector>

namespace krv {
namespace {

// Walks a HID report descriptor item by item to find the length of its longest feature report.
// Global items update a running state, Push and Pop save and restore it, and each Feature item
// adds its bits to the total of the current report ID. Once the walk is done, the largest total is
// turned into bytes. Each item's length is checked against what is left before its data is read.
struct GlobalState {
  std::uint64_t reportSize = 0;   // bits per field
  std::uint64_t reportCount = 0;  // fields
  std::uint32_t reportId = 0;
};

// The long item marker is a complete prefix byte. The values below it have their two size bits
// cleared, so they match only after masking with 0xFC.
constexpr std::uint8_t kLongItem = 0xFE;
constexpr std::uint8_t kMainFeature = 0xB0;
constexpr std::uint8_t kGlobalReportSize = 0x74;
constexpr std::uint8_t kGlobalReportId = 0x84;
constexpr std::uint8_t kGlobalReportCount = 0x94;
constexpr std::uint8_t kGlobalPush = 0xA4;
constexpr std::uint8_t kGlobalPop = 0xB4;
constexpr std::uint64_t kMaxLength = 0xFFFF;

}  // namespace

std::optional<std::uint16_t> FeatureReportLength(std::span<const std::uint8_t> descriptor) {
  GlobalState state;
  std::vector<GlobalState> stack;
  std::map<std::uint32_t, std::uint64_t> featureBits;  // per report ID

  std::size_t at = 0;
  while (at < descriptor.size()) {
    const std::uint8_t prefix = descriptor[at];
    if (prefix == kLongItem) {
      // A long item has a three-byte header, with its data size in the second byte; it is skipped
      // whole.
      if (descriptor.size() - at < 3)
        return std::nullopt;
      const std::size_t dataSize = descriptor[at + 1];
      if (descriptor.size() - at - 3 < dataSize)
        return std::nullopt;
      at += 3 + dataSize;
      continue;
    }
    // The low two bits give the data size, where 3 means four bytes. For 0x95 0x40 the size is 1,
    // the masked prefix is 0x94 and the report count becomes 64.
    const std::size_t sizeCode = prefix & 0x03u;
    const std::size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
    if (descriptor.size() - at - 1 < dataSize)
      return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < dataSize; ++k) {
      value |= static_cast<std::uint32_t>(descriptor[at + 1 + k]) << (8 * k);
    }
    at += 1 + dataSize;

    switch (prefix & 0xFCu) {
      case kMainFeature:
        // Several Feature items can share one report ID, so their bits add up. Checking after each
        // addition keeps the 64-bit total from overflowing, even with the largest 32-bit size and
        // count.
        featureBits[state.reportId] += state.reportSize * state.reportCount;
        if (featureBits[state.reportId] > kMaxLength * 8)
          return std::nullopt;
        break;
      case kGlobalReportSize:
        state.reportSize = value;
        break;
      case kGlobalReportCount:
        state.reportCount = value;
        break;
      case kGlobalReportId:
        state.reportId = value;
        break;
      case kGlobalPush:
        stack.push_back(state);
        break;
      case kGlobalPop:
        if (stack.empty())
          return std::nullopt;
        state = stack.back();
        stack.pop_back();
        break;
      default:
        break;
    }
  }

  std::uint64_t longest = 0;
  for (const auto& [id, bits] : featureBits) {
    // Without this, a report of no bits would count as one byte long, for its ID alone.
    if (bits == 0)
      continue;
    // Rounds up to whole bytes and adds the ID byte: 64 fields of 8 bits are 512 bits, so 64 + 1 =
    // 65.
    const std::uint64_t length = (bits + 7) / 8 + 1;
    if (length > longest)
      longest = length;
  }
  // A report of exactly 65535 data bytes passes the check in the loop but exceeds the limit once
  // the ID byte is added.
  if (longest > kMaxLength)
    return std::nullopt;
  return static_cast<std::uint16_t>(longest);
}

}  // namespace krv
