// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include "device/DeviceLink.h"
#include "simulated/SimulatedHost.h"
#include "tests/support/RecordingPauser.h"

namespace krv::test {

// A connected simulated reader behind the device link.
class ReaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    host.addOtherDevices(1);
    host.addReader();
    usb.InitDeviceLink();
    // A fatal failure in SetUp makes the test framework skip the test body.
    ASSERT_TRUE(usb.EnsureReaderOpen());
    // Clearing comes last, so tests count only their own calls, not those made while connecting.
    host.clearLog();
  }
  ReaderModel& reader() { return *host.reader(); }
  // Failed SetFeature calls are included.
  std::vector<std::vector<std::uint8_t>> sent() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const HidCallRecord& r : host.calls(HidCall::SetFeature)) out.push_back(r.report);
    return out;
  }

  SimulatedHost host;
  RecordingPauser pauser;
  // Must stay declared after the host and pauser it is built from.
  DeviceLink usb{host, pauser};
};

}  // namespace krv::test
