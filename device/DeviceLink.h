// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "device/FeatureReport.h"
#include "device/HidPlatform.h"

namespace krv {

inline constexpr std::uint16_t ReaderVendorId = 0x0D3A;
inline constexpr std::uint16_t ReaderProductId = 0x001B;

// The search pauses before every open attempt. How it waits is the host's business: the window
// keeps processing its events, a command-line client just sleeps, tests only record the wait.
class Pauser {
 public:
  virtual ~Pauser() = default;
  // Returns after at least `milliseconds`.
  virtual void PauseWithEvents(unsigned milliseconds) = 0;
};

// A pauser for hosts without an event loop: sleeps until the deadline has passed.
class SleepingPauser : public Pauser {
 public:
  void PauseWithEvents(unsigned milliseconds) override;
};

// A pauser that does not wait: for hosts that search only where the reader is already known to
// be, or where nothing needs time to settle (a script, a benchmark, a fuzz run).
class NoPause : public Pauser {
 public:
  void PauseWithEvents(unsigned) override {}
};

inline constexpr unsigned kPauseBeforeOpenMs = 1000;

// The one reader connection.
struct DeviceConnection {
  PlatformHandle deviceHandle = kNoHandle;
  // From the report descriptor; counts the report-ID byte.
  std::uint16_t featureReportLength = 0;
  // IDs of the last interface examined.
  HidIds ids;
  std::string errorText;
};

bool MatchReaderIds(std::uint16_t vendorId, std::uint16_t productId);

// The device link: finds, opens and closes the reader and runs the feature-report exchanges.
// Owns the one DeviceConnection. Every failed exchange closes the connection so that the next
// command searches again.
class DeviceLink {
 public:
  DeviceLink(HidPlatform& platform, Pauser& pauser) : platform_(platform), pauser_(pauser) {}
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // From now on the search tries only the interface at `path` and lists no others: for a client
  // that has already chosen the reader by what the system publishes about it.
  void SearchOnly(std::string path) { onlyPath_ = std::move(path); }

  // Closes the reader and starts the link anew; when the system cannot start it, ErrorText says
  // "CreateEvent Failed", the words the operator is shown. The link still searches when asked:
  // whether to is the caller's decision.
  void InitDeviceLink();
  void OpenReader();
  void CloseReader();
  bool IsReaderOpen() const { return connection_.deviceHandle != kNoHandle; }
  void PauseWithEvents(unsigned milliseconds) { pauser_.PauseWithEvents(milliseconds); }

  // Opens the reader if it is closed; false when it cannot be, or its report length is 0.
  bool EnsureReaderOpen();
  // One feature report sent or read with the connection's handle and exactly the device's
  // feature report length in bytes. False without any call when the buffer is shorter than that
  // length or nothing is open. Neither closes the connection: the command decides.
  bool SetFeatureReport(FeatureReport& report);
  bool GetFeatureReport(FeatureReport& report);

  // A zero-filled request buffer for a command: at least `minimumLength` bytes and never shorter
  // than the device's report length, so every exchange can pass the device's length safely.
  FeatureReport MakeRequest(std::uint8_t command, std::uint8_t parameter = 0,
                            std::size_t minimumLength = 0) const;

  // Command 0xC0. On success `version` is the version text (UTF-8); on failure it is left as
  // it was. Does not open a closed connection.
  bool ReadFirmwareVersion(std::string& version);

  const DeviceConnection& connection() const { return connection_; }
  std::uint16_t FeatureReportLength() const { return connection_.featureReportLength; }
  // The connect sequence forgets the length of a search that found nothing.
  void SetFeatureReportLength(std::uint16_t length) { connection_.featureReportLength = length; }
  const std::string& ErrorText() const { return connection_.errorText; }

 private:
  bool TryInterface(const std::string& path);
  PlatformHandle OpenWithFallback(const std::string& path);

  HidPlatform& platform_;
  Pauser& pauser_;
  std::optional<std::string> onlyPath_;
  DeviceConnection connection_;
};

}  // namespace krv
