// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeviceLink.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "notation/CodePage.h"

namespace krv {

void SleepingPauser::PauseWithEvents(unsigned milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // sleep_until may wake early on some clocks; re-check so the wait is never shorter than asked.
  while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

bool MatchReaderIds(std::uint16_t vendorId, std::uint16_t productId) {
  return vendorId == ReaderVendorId && productId == ReaderProductId;
}

void DeviceLink::InitDeviceLink() {
  CloseReader();
  connection_.errorText.clear();
  connection_.deviceHandle = kNoHandle;
  if (!platform_.startLink())
    connection_.errorText = "CreateEvent Failed";
}

void DeviceLink::CloseReader() {
  if (connection_.deviceHandle != kNoHandle) {
    platform_.close(connection_.deviceHandle);
    connection_.deviceHandle = kNoHandle;
  }
}

void DeviceLink::OpenReader() {
  if (onlyPath_) {
    TryInterface(*onlyPath_);
    return;
  }
  platform_.listInterfaces([this](const InterfaceEntry& entry) {
    if (entry.kind == InterfaceEntry::Kind::Skip)
      return ListingStep::Next;
    return TryInterface(entry.path) ? ListingStep::Stop : ListingStep::Next;
  });
}

PlatformHandle DeviceLink::OpenWithFallback(const std::string& path) {
  const PlatformHandle handle = platform_.open(path, OpenAccess::ReadWrite);
  if (handle != kNoHandle)
    return handle;
  return platform_.open(path, OpenAccess::None);
}

// Examines one interface; true when it is the reader and the connection is now open on it.
// Whatever fails, the interface is closed again before returning.
bool DeviceLink::TryInterface(const std::string& path) {
  PauseWithEvents(kPauseBeforeOpenMs);
  const PlatformHandle handle = OpenWithFallback(path);
  if (handle == kNoHandle)
    return false;
  connection_.deviceHandle = handle;

  const std::optional<HidIds> ids = platform_.ids(handle);
  if (!ids) {
    CloseReader();
    return false;
  }
  connection_.ids = *ids;
  if (!MatchReaderIds(ids->vendorId, ids->productId)) {
    CloseReader();
    return false;
  }
  const std::optional<std::uint16_t> length = platform_.featureReportLength(handle);
  if (!length) {
    CloseReader();
    return false;
  }
  connection_.featureReportLength = *length;
  return true;
}

bool DeviceLink::EnsureReaderOpen() {
  if (!IsReaderOpen()) {
    OpenReader();
    if (!IsReaderOpen())
      return false;
  }
  return connection_.featureReportLength > 0;
}

bool DeviceLink::SetFeatureReport(FeatureReport& report) {
  const std::size_t length = connection_.featureReportLength;
  if (!IsReaderOpen() || length == 0 || report.size() < length)
    return false;
  return platform_.setFeature(connection_.deviceHandle, report.data(), length);
}

bool DeviceLink::GetFeatureReport(FeatureReport& report) {
  const std::size_t length = connection_.featureReportLength;
  if (!IsReaderOpen() || length == 0 || report.size() < length)
    return false;
  return platform_.getFeature(connection_.deviceHandle, report.data(), length);
}

FeatureReport DeviceLink::MakeRequest(std::uint8_t command, std::uint8_t parameter,
                                      std::size_t minimumLength) const {
  const std::size_t length = std::max<std::size_t>(minimumLength, connection_.featureReportLength);
  return FeatureReport::Request(length, command, parameter);
}

bool DeviceLink::ReadFirmwareVersion(std::string& version) {
  // One byte longer than the device's report: the reply never reaches the last byte, so the
  // text always ends within the buffer.
  FeatureReport report =
      MakeRequest(ReaderCommand::ReadFirmwareVersion, 0,
                  std::max<std::size_t>(kFirmwareBufferLength,
                                        std::size_t{connection_.featureReportLength} + 1));
  if (!IsReaderOpen())
    return false;
  // A report too short to carry the command byte cannot ask for anything.
  if (connection_.featureReportLength <= kCommandByte)
    return false;
  if (!SetFeatureReport(report) || !GetFeatureReport(report)) {
    CloseReader();
    return false;
  }
  const std::span<const std::uint8_t> reply = report.bytes().subspan(kPayloadByte);
  const auto end = std::find(reply.begin(), reply.end(), std::uint8_t{0});
  version = codepage::ToUtf8(std::span<const std::uint8_t>(reply.begin(), end));
  return true;
}

}  // namespace krv
