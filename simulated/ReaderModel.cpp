// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated/ReaderModel.h"

#include <algorithm>

#include "device/FeatureReport.h"

namespace krv {
namespace {

// Offsets in the device's view of a report (no report-ID byte).
constexpr std::size_t kCommand = kCommandByte - 1;
constexpr std::size_t kParameter = kParameterByte - 1;
constexpr std::size_t kPayload = kPayloadByte - 1;

// The reply has full length and is zero-filled, so whatever a caller leaves unset goes out as
// zeros.
std::vector<std::uint8_t> EmptyReply(std::uint8_t command) {
  std::vector<std::uint8_t> reply(ReaderModel::kReportDataLength, 0);
  reply[kCommand] = command;
  return reply;
}

}  // namespace

ReaderModel::ReaderModel()
    : record{2, 2, 2, '%', '?', ';', '?', '*', '?', 0, 1, 76, 1, 37, 1, 37},
      firmware("KRV-SIM V1.00") {
  // The other strings start empty. This one is the CR LF pair that a swipe types as a single
  // Enter.
  strings[1] = "\r\n";
}

std::vector<std::uint8_t> ReaderModel::stringReply(std::size_t index) const {
  std::vector<std::uint8_t> reply = EmptyReply(ReaderCommand::ReadStringSettings);
  reply[kParameter] = static_cast<std::uint8_t>(index);
  const std::string& text = strings[index];
  const auto faulty = lengthOverride.find(index);
  // An override changes the length byte alone; the characters below are still the real ones. An
  // override of 200, for instance, makes ReadAllStringSettings leave that text empty.
  reply[kPayload] =
      faulty != lengthOverride.end() ? faulty->second : static_cast<std::uint8_t>(text.size());
  // The room is 130 - 2 - 1 = 127 bytes. The limit is needed because strings is public and can be
  // filled without passing setReport's length check.
  const std::size_t n = std::min(text.size(), kReportDataLength - kPayload - 1);
  std::copy_n(text.begin(), n, reply.begin() + kPayload + 1);
  return reply;
}

bool ReaderModel::setReport(std::span<const std::uint8_t> data) {
  // At least two bytes must be present before the command and parameter are read. A two-byte
  // report gives an empty payload, which is enough for the queries.
  if (data.size() <= kParameter)
    return false;
  const std::uint8_t command = data[kCommand];
  const std::uint8_t parameter = data[kParameter];
  const auto payload = data.subspan(kPayload);
  switch (command) {
    case ReaderCommand::ReadConfig: {
      std::vector<std::uint8_t> reply = EmptyReply(command);
      std::copy(record.begin(), record.end(), reply.begin() + kPayload);
      // Replaces the whole queue, so replies left over from an earlier query cannot be taken for
      // this one's.
      pending_.assign(1, std::move(reply));
      break;
    }
    case ReaderCommand::WriteConfig:
      if (payload.size() < kRecordLength)
        return false;
      std::copy_n(payload.begin(), kRecordLength, record.begin());
      break;
    case ReaderCommand::WriteStringSetting: {
      if (parameter >= strings.size() || payload.empty())
        return false;
      const std::size_t length = payload[0];
      // The length byte itself takes one payload byte, hence the 1 + length. Bytes after the
      // claimed length are ignored, and zero bytes within it are kept.
      if (length > kMaxStringLength || payload.size() < 1 + length)
        return false;
      strings[parameter].assign(payload.begin() + 1, payload.begin() + 1 + length);
      break;
    }
    case ReaderCommand::ReadStringSettings:
      pending_.clear();
      // Queues one reply per string in index order, the order in which ReadAllStringSettings
      // assigns them.
      for (std::size_t k = 0; k < strings.size(); ++k) pending_.push_back(stringReply(k));
      break;
    case ReaderCommand::WriteKeyLayout:
      // 512 / 128 gives four blocks, so the parameter runs from 0 to 3; block 3 fills bytes 384 to
      // 511. A block and its two leading bytes take up exactly one 130-byte report.
      if (parameter >= kLayoutLength / kLayoutBlockLength || payload.size() < kLayoutBlockLength) {
        return false;
      }
      std::copy_n(payload.begin(), kLayoutBlockLength,
                  keyLayout.begin() + parameter * kLayoutBlockLength);
      break;
    case ReaderCommand::ReadFirmwareVersion: {
      std::vector<std::uint8_t> reply = EmptyReply(command);
      const std::size_t n = std::min(firmware.size(), kReportDataLength - kPayload);
      std::copy_n(firmware.begin(), n, reply.begin() + kPayload);
      pending_.assign(1, std::move(reply));
      break;
    }
    default:
      return false;
  }
  // A write ends whatever query was still being answered.
  if (command == ReaderCommand::WriteConfig || command == ReaderCommand::WriteStringSetting ||
      command == ReaderCommand::WriteKeyLayout) {
    pending_.clear();
  }
  // Reached only by accepted commands: the rejections above return first, leaving both this log
  // and the pending replies as they were.
  commandsReceived.push_back(command);
  return true;
}

std::vector<std::uint8_t> ReaderModel::getReport() {
  if (pending_.empty())
    return std::vector<std::uint8_t>(kReportDataLength, 0);
  // The reply is moved out before pop_front destroys its slot, so each one is delivered once.
  std::vector<std::uint8_t> reply = std::move(pending_.front());
  pending_.pop_front();
  return reply;
}

}  // namespace krv
