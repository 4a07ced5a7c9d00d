// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace krv {

// Command codes, byte 1 of every report.
namespace ReaderCommand {
inline constexpr std::uint8_t WriteKeyLayout = 0x30;
inline constexpr std::uint8_t WriteStringSetting = 0x40;
inline constexpr std::uint8_t WriteConfig = 0x50;
inline constexpr std::uint8_t ReadStringSettings = 0x70;
inline constexpr std::uint8_t ReadConfig = 0x80;
inline constexpr std::uint8_t ReadFirmwareVersion = 0xC0;
}  // namespace ReaderCommand

// The reader's own report: the report-ID byte and 130 data bytes.
inline constexpr std::size_t kReaderReportLength = 131;
inline constexpr std::size_t kReportIdByte = 0;
inline constexpr std::size_t kCommandByte = 1;
inline constexpr std::size_t kParameterByte = 2;
inline constexpr std::size_t kPayloadByte = 3;
inline constexpr std::size_t kStringSettingCount = 14;
// The firmware query keeps its reply in a buffer one byte longer than the report, so that even
// a reply with no terminating zero ends in one.
inline constexpr std::size_t kFirmwareBufferLength = 132;

// One feature-report buffer: byte 0 report ID (always 0), byte 1 command, byte 2 parameter,
// payload from byte 3. Zero-filled when made. The buffer is never shorter than asked, and all
// access is checked, so an odd device length cannot lead to a read or write past its end.
class FeatureReport {
 public:
  explicit FeatureReport(std::size_t length) : bytes_(length, 0) {}

  // A zero-filled request of `length` bytes with bytes 0 to 2 set; false from fits() tells the
  // caller that the length cannot even carry the header.
  static FeatureReport Request(std::size_t length, std::uint8_t command,
                               std::uint8_t parameter = 0);

  std::size_t size() const { return bytes_.size(); }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  // True when bytes [0, end) exist.
  bool fits(std::size_t end) const { return end <= bytes_.size(); }
  // Out-of-range reads give 0 and out-of-range writes are dropped.
  std::uint8_t at(std::size_t index) const { return index < bytes_.size() ? bytes_[index] : 0; }
  void set(std::size_t index, std::uint8_t value) {
    if (index < bytes_.size())
      bytes_[index] = value;
  }
  // Writes `values` from `offset` on; false (and nothing written) when they do not fit.
  bool put(std::size_t offset, std::span<const std::uint8_t> values);
  void clear();

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace krv
