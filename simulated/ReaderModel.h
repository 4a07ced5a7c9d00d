// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace krv {

// The reader's side of every command: what the firmware keeps and how it answers. It sees reports
// as the device does, without the report-ID byte: byte 0 is the command, byte 1 its parameter,
// the payload follows. The simulated host and the virtual reader both drive this one model.
class ReaderModel {
 public:
  // Data bytes of one report on the wire (the host adds the report-ID byte).
  static constexpr std::size_t kReportDataLength = 130;
  static constexpr std::size_t kRecordLength = 16;
  static constexpr std::size_t kLayoutLength = 512;
  static constexpr std::size_t kLayoutBlockLength = 128;
  static constexpr std::size_t kMaxStringLength = 127;

  ReaderModel();

  // A SET_REPORT. False when the reader rejects it (unknown command, a parameter out of range, a
  // report too short for its payload), as hardware stalls the request; its state is then unchanged.
  bool setReport(std::span<const std::uint8_t> data);
  // A GET_REPORT: the next pending reply of the last query, or a report of zeros when none is
  // pending. Always kReportDataLength bytes.
  std::vector<std::uint8_t> getReport();

  // What the reader keeps. Strings are bytes in the reader's code page.
  std::array<std::uint8_t, kRecordLength> record{};
  std::array<std::string, 14> strings;
  std::array<std::uint8_t, kLayoutLength> keyLayout{};
  std::string firmware;
  // A faulty reader's length byte for string k, sent instead of the true length.
  std::map<std::size_t, std::uint8_t> lengthOverride;
  // The command codes received, oldest first.
  std::vector<std::uint8_t> commandsReceived;

 private:
  std::vector<std::uint8_t> stringReply(std::size_t index) const;
  std::deque<std::vector<std::uint8_t>> pending_;
};

}  // namespace krv
