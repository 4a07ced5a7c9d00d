// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "device/DeviceLink.h"
#include "simulated/SimulatedHost.h"
#include "tests/support/RecordingPauser.h"

namespace krv {
namespace {

// Exercises DeviceLink against a simulated host that logs each HID call and can fail, unplug or
// misreport its reader. The link is initialised in SetUp, and connect() opens the reader and then
// clears the log, so that a test counts only the calls of its own exchange. Tests check the
// returned text together with the log, because what was sent and what was released matter as much
// as the answer. Where cases must not affect each other, the loop builds its own host and link.
class FeatureExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { usb.InitDeviceLink(); }
  void connect() {
    usb.OpenReader();
    ASSERT_TRUE(usb.IsReaderOpen());
    host.clearLog();
  }

  // The host and the pauser are declared before the link that is built on them, so they also
  // outlive it.
  SimulatedHost host;
  test::RecordingPauser pauser;
  DeviceLink usb{host, pauser};
};

TEST_F(FeatureExchangeTest, EnsureReaderOpenSearchesOnlyWhenClosed) {
  host.addReader();
  EXPECT_TRUE(usb.EnsureReaderOpen());
  // One listing of the interfaces stands for one search. The count staying at 1 after the second
  // call shows that an open reader is not searched for again.
  EXPECT_EQ(host.count(HidCall::ListInterfaces), 1u);
  EXPECT_TRUE(usb.EnsureReaderOpen());
  EXPECT_EQ(host.count(HidCall::ListInterfaces), 1u);
}

TEST_F(FeatureExchangeTest, EnsureReaderOpenWithoutReaderMakesNoFeatureCall) {
  host.addOtherDevices(2);
  EXPECT_FALSE(usb.EnsureReaderOpen());
  EXPECT_EQ(host.count(HidCall::SetFeature) + host.count(HidCall::GetFeature), 0u);
}

TEST_F(FeatureExchangeTest, EnsureReaderOpenRefusesAReaderWithoutFeatureReports) {
  // The reader is present, but with a report length of 0 it could not carry a command, so opening
  // it has to fail.
  host.addReader().featureReportLength = 0;
  EXPECT_FALSE(usb.EnsureReaderOpen());
}

TEST_F(FeatureExchangeTest, FirmwareQuerySendsTheCommandAndReadsTheText) {
  host.addReader().reader->firmware = "FW 2.05 \x80";
  connect();
  std::string version = "old";
  ASSERT_TRUE(usb.ReadFirmwareVersion(version));
  EXPECT_EQ(version, "FW 2.05 \u20AC") << "bytes are read in the reader's code page";

  const std::vector<HidCallRecord> sets = host.calls(HidCall::SetFeature);
  ASSERT_EQ(sets.size(), 1u);
  std::vector<std::uint8_t> expected(kReaderReportLength, 0);
  // Byte 0 is the report ID and stays zero, and the command follows in byte 1.
  expected[1] = 0xC0;
  EXPECT_EQ(sets[0].report, expected) << "a zero-filled request of the device's length";
  EXPECT_EQ(host.calls(HidCall::GetFeature).size(), 1u);
}

TEST_F(FeatureExchangeTest, FirmwareTextOfEveryLength) {
  struct Case {
    std::string firmware;
    std::string expected;
  };
  const std::string full(128, 'V');
  // The text holds at most 128 characters, so the "cut" after a full text is dropped. The string
  // with a zero inside is given its length of 5, as it would otherwise end at the zero before
  // reaching the reader.
  for (const Case& c : {Case{"", ""}, Case{"A", "A"}, Case{full, full}, Case{full + "cut", full},
                        Case{std::string("AB\0CD", 5), "AB"},
                        // Only a zero ends the text; other control bytes are part of it.
                        Case{"A\x01"
                             "B\x1b[2J",
                             "A\x01"
                             "B\x1b[2J"}}) {
    SimulatedHost h;
    h.addReader().reader->firmware = c.firmware;
    DeviceLink link(h, pauser);
    link.InitDeviceLink();
    link.OpenReader();
    std::string version = "old";
    EXPECT_TRUE(link.ReadFirmwareVersion(version));
    EXPECT_EQ(version, c.expected);
  }
}

TEST_F(FeatureExchangeTest, FirmwareQueryWhileClosedOpensNothing) {
  host.addReader();
  std::string version = "kept";
  EXPECT_FALSE(usb.ReadFirmwareVersion(version));
  EXPECT_EQ(version, "kept");
  // An exchange on a closed link must not search for a reader by itself: that is left to
  // EnsureReaderOpen.
  EXPECT_EQ(host.log().size(), host.count(HidCall::StartLink)) << "no call but the event's";
}

TEST_F(FeatureExchangeTest, FailedFirmwareExchangeClosesTheConnectionAndKeepsTheText) {
  // Each half of the exchange fails once. The caller's text must survive both, and handles and
  // descriptors must be released.
  for (const HidCall failing : {HidCall::SetFeature, HidCall::GetFeature}) {
    SimulatedHost h;
    h.addReader();
    DeviceLink link(h, pauser);
    link.InitDeviceLink();
    link.OpenReader();
    h.failNth(failing, 1);
    std::string version = "kept";
    EXPECT_FALSE(link.ReadFirmwareVersion(version));
    EXPECT_EQ(version, "kept");
    EXPECT_FALSE(link.IsReaderOpen());
    EXPECT_EQ(h.openHandles(), 0u);
    EXPECT_EQ(h.heldDescriptors(), 0u);
    // When sending fails, no reply is asked for.
    EXPECT_EQ(h.count(HidCall::GetFeature), failing == HidCall::GetFeature ? 1u : 0u);
  }
}

TEST_F(FeatureExchangeTest, UnpluggedReaderFailsThenIsFoundAgain) {
  host.addReader();
  connect();
  host.unplug();
  std::string version;
  // The failed exchange closes the link. That is what lets EnsureReaderOpen search again instead
  // of trusting the old connection.
  EXPECT_FALSE(usb.ReadFirmwareVersion(version));
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_FALSE(usb.EnsureReaderOpen());
  host.plug();
  EXPECT_TRUE(usb.EnsureReaderOpen());
  EXPECT_TRUE(usb.ReadFirmwareVersion(version));
  EXPECT_EQ(version, host.reader()->firmware);
}

// Whatever length the device reports, every exchange passes exactly that length from a buffer at
// least that long, and a length that cannot carry the command fails without touching memory past
// the buffer (the sanitizer build watches that).
TEST_F(FeatureExchangeTest, AnyReportLengthIsHandledWithinTheBuffer) {
  for (const unsigned length :
       {1u, 2u, 3u, 4u, 19u, 64u, 130u, 131u, 132u, 133u, 200u, 4096u, 65535u}) {
    SCOPED_TRACE(length);
    SimulatedHost h;
    h.addReader().featureReportLength = static_cast<std::uint16_t>(length);
    h.reader()->firmware = std::string(200, 'x');
    DeviceLink link(h, pauser);
    link.InitDeviceLink();
    ASSERT_TRUE(link.EnsureReaderOpen());
    std::string version;
    const bool ok = link.ReadFirmwareVersion(version);
    // Three bytes come before the text, so length 3 succeeds with an empty text, 130 leaves 127
    // characters, and from 131 on the limit of 128 applies.
    EXPECT_EQ(ok, length >= 3);
    if (ok) {
      EXPECT_EQ(version.size(), std::min<std::size_t>(128, length - 3u));
    }
    for (const HidCallRecord& r : h.log()) {
      if (r.call == HidCall::SetFeature || r.call == HidCall::GetFeature) {
        EXPECT_EQ(r.report.size(), length);
      }
    }

    // One byte less than the device's length must already be refused. For length 1 this is an
    // empty buffer.
    FeatureReport shortBuffer(length > 1 ? length - 1u : 0u);
    EXPECT_FALSE(link.SetFeatureReport(shortBuffer)) << "a buffer shorter than the device's";
    FeatureReport request = link.MakeRequest(ReaderCommand::ReadConfig);
    EXPECT_GE(request.size(), length);
  }
}

TEST(FeatureReportTest, RequestIsZeroFilledWithItsHeaderAndChecksItsBounds) {
  FeatureReport report = FeatureReport::Request(8, ReaderCommand::WriteStringSetting, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(report.bytes().begin(), report.bytes().end()),
            (std::vector<std::uint8_t>{0, 0x40, 5, 0, 0, 0, 0, 0}));
  const std::vector<std::uint8_t> five = {1, 2, 3, 4, 5};
  // Five bytes from offset 3 fill places 3 to 7, exactly to the end. From offset 4 the last would
  // land on place 8, so nothing is written: place 7 still holds 5, where a partial copy would have
  // left 4.
  EXPECT_TRUE(report.put(3, five));
  EXPECT_FALSE(report.put(4, five));
  EXPECT_EQ(report.at(7), 5);
  // Reading past the end gives 0 rather than touching memory outside the report.
  EXPECT_EQ(report.at(8), 0);
  report.set(100, 9);  // dropped, not written past the end
  EXPECT_EQ(report.size(), 8u);
}

}  // namespace
}  // namespace krv
