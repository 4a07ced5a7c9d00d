// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "device/DeviceLink.h"
#include "simulated/SimulatedHost.h"
#include "tests/support/RecordingPauser.h"

namespace krv {
namespace {

// Drives the reader search of DeviceLink against a simulated host and checks its outcome, the
// order of its calls and what it leaves open. A test adds interfaces to the host, calls
// OpenReader, then reads the host's call log and the waits the pauser recorded. The fixture runs
// InitDeviceLink before each test, which is why a test that looks for an empty log clears it
// first. The same checks cover a full listing, a search limited to one path, and interfaces
// spoiled at a single step.
class ReaderSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { usb.InitDeviceLink(); }

  // Paths opened, in order, with the access asked for.
  std::vector<std::pair<std::string, OpenAccess>> opens() const {
    std::vector<std::pair<std::string, OpenAccess>> out;
    for (const HidCallRecord& r : host.calls(HidCall::Open)) out.emplace_back(r.path, r.access);
    return out;
  }
  // Handles and descriptors are counted apart, since an open reader accounts for one of each.
  // Listings begun and ended must agree in number, so a search that stops early at the reader
  // still has to end its listing.
  void expectNothingHeldButTheReader() const {
    EXPECT_EQ(host.openHandles(), usb.IsReaderOpen() ? 1u : 0u);
    EXPECT_EQ(host.heldDescriptors(), usb.IsReaderOpen() ? 1u : 0u);
    EXPECT_FALSE(host.listingOpen());
    EXPECT_EQ(host.count(HidCall::ListInterfaces), host.count(HidCall::ListingEnd));
  }

  // usb is built from the host and the pauser, so it is declared after them; destruction runs in
  // reverse and ends usb while both still exist.
  SimulatedHost host;
  test::RecordingPauser pauser;
  DeviceLink usb{host, pauser};
};

TEST_F(ReaderSearchTest, NoInterfacesEndsAtIndexZeroWithoutWaiting) {
  usb.OpenReader();
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_TRUE(pauser.waits.empty());
  // The end of the set is found by asking for the index after the last one, so an empty host is
  // asked once, for index 0.
  ASSERT_EQ(host.count(HidCall::InterfaceAt), 1u);
  EXPECT_EQ(host.calls(HidCall::InterfaceAt)[0].index, 0u);
  expectNothingHeldButTheReader();
}

TEST_F(ReaderSearchTest, ReaderFourthIsFoundAfterOneWaitPerInterfaceInEnumerationOrder) {
  host.addOtherDevices(3);
  host.addReader();
  host.addOtherDevices(1);
  usb.OpenReader();

  ASSERT_TRUE(usb.IsReaderOpen());
  EXPECT_EQ(usb.FeatureReportLength(), kReaderReportLength);
  EXPECT_EQ(pauser.waits, (std::vector<unsigned>{1000, 1000, 1000, 1000}));
  const std::vector<std::pair<std::string, OpenAccess>> expected = {
      {"sim:0", OpenAccess::ReadWrite},
      {"sim:1", OpenAccess::ReadWrite},
      {"sim:2", OpenAccess::ReadWrite},
      {SimulatedHost::kReaderPath, OpenAccess::ReadWrite}};
  EXPECT_EQ(opens(), expected) << "the interface after the reader is never opened";
  // The three rejected devices are closed again, while the reader's handle stays open.
  EXPECT_EQ(host.count(HidCall::Close), 3u);
  expectNothingHeldButTheReader();
}

TEST_F(ReaderSearchTest, EveryPauseComesBeforeItsOpen) {
  host.addOtherDevices(2);
  pauser.duringPause = [&] {
    // The opens done so far must be one fewer than the waits so far.
    EXPECT_EQ(host.count(HidCall::Open), pauser.waits.size() - 1);
  };
  usb.OpenReader();
  EXPECT_EQ(pauser.waits.size(), 2u);
}

TEST_F(ReaderSearchTest, ReadOnlyFallbackIsExaminedAndCanBecomeTheConnection) {
  SimulatedInterface other;
  other.opensReadWrite = false;
  host.addInterface(other);
  host.addReader().opensReadWrite = false;
  usb.OpenReader();

  ASSERT_TRUE(usb.IsReaderOpen());
  // Read-write is tried first, and its refusal leads to the open without access. The fallback
  // handle goes through the same checks, so sim:0 is released and the reader is kept.
  const std::vector<std::pair<std::string, OpenAccess>> expected = {
      {"sim:0", OpenAccess::ReadWrite},
      {"sim:0", OpenAccess::None},
      {SimulatedHost::kReaderPath, OpenAccess::ReadWrite},
      {SimulatedHost::kReaderPath, OpenAccess::None}};
  EXPECT_EQ(opens(), expected);
  expectNothingHeldButTheReader();
}

// One interface that fails one step of the examination, then a healthy reader behind it: the
// failing one is released and the search goes on to the next index.
struct RejectCase {
  const char* name;
  // A plain function pointer, so the lambdas in the cases cannot capture anything.
  void (*spoil)(SimulatedInterface&);
  // Opens expected of the spoiled interface: 0 when its path is never learnt, 2 when both kinds of
  // access are refused, 1 when the open works and a later check fails.
  std::size_t opensOfFirst;
  friend void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }
};

class RejectedInterfaceTest : public ReaderSearchTest,
                              public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedInterfaceTest, IsReleasedAndTheSearchGoesOn) {
  // The first interface starts as a complete reader, so the fault that spoil sets is the sole
  // reason to reject it.
  SimulatedInterface& first = host.addReader(nullptr, "sim:first");
  GetParam().spoil(first);
  host.addReader();
  usb.OpenReader();

  ASSERT_TRUE(usb.IsReaderOpen());
  EXPECT_EQ(opens().back().first, SimulatedHost::kReaderPath);
  std::size_t firstOpens = 0;
  for (const auto& open : opens()) firstOpens += open.first == "sim:first";
  EXPECT_EQ(firstOpens, GetParam().opensOfFirst);
  // The pause belongs to the open, so an interface without a path costs none: 1 wait for the
  // healthy reader alone, otherwise 2.
  EXPECT_EQ(pauser.waits.size(), GetParam().opensOfFirst == 0 ? 1u : 2u);
  expectNothingHeldButTheReader();
}

// The XOR flips one bit in each byte of the vendor ID, so the result differs whatever the ID is.
// The case names become part of the test names and must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Search, RejectedInterfaceTest,
    ::testing::Values(
        RejectCase{"PathQueryFails", [](SimulatedInterface& d) { d.pathQueryFails = true; }, 0},
        RejectCase{"CannotBeOpenedAtAll",
                   [](SimulatedInterface& d) { d.opensReadWrite = d.opensWithoutAccess = false; },
                   2},
        RejectCase{"AttributesFail", [](SimulatedInterface& d) { d.idsFail = true; }, 1},
        RejectCase{"OtherVendorSameProduct",
                   [](SimulatedInterface& d) { d.ids.vendorId ^= 0x0101; }, 1},
        RejectCase{"SameVendorOtherProduct",
                   [](SimulatedInterface& d) { d.ids.productId = 0x001C; }, 1},
        RejectCase{"PreparsedDataFails", [](SimulatedInterface& d) { d.descriptorFails = true; },
                   1},
        RejectCase{"CapabilitiesFail", [](SimulatedInterface& d) { d.lengthFails = true; }, 1}),
    [](const ::testing::TestParamInfo<RejectCase>& param) { return param.param.name; });

TEST_F(ReaderSearchTest, FirstOfTwoReadersIsTaken) {
  host.addReader(nullptr, "sim:one");
  host.addReader(nullptr, "sim:two");
  usb.OpenReader();
  ASSERT_TRUE(usb.IsReaderOpen());
  // A single open shows that the second reader is not even tried once the first has passed.
  EXPECT_EQ(opens().size(), 1u);
  EXPECT_EQ(opens()[0].first, "sim:one");
}

// A client that has chosen the reader already: the search lists nothing and opens that path
// alone, with the same pause, fallback and checks as in a listing.
TEST_F(ReaderSearchTest, SearchOnlyExaminesThatPathAndListsNothing) {
  host.addOtherDevices(1);
  host.addReader(nullptr, "sim:one").opensReadWrite = false;
  host.addReader(nullptr, "sim:two");
  struct Case {
    const char* path;
    bool found;
    bool fallback;  // the open without access was tried too
  };
  // The reader, opened only without access; another device; a path no device has.
  for (const Case c :
       {Case{"sim:one", true, true}, Case{"sim:0", false, false}, Case{"sim:gone", false, true}}) {
    SCOPED_TRACE(c.path);
    // The three cases share one host and one pauser, so both records are emptied to make the
    // counts below belong to this case alone.
    host.clearLog();
    pauser.waits.clear();
    // Each case has a link of its own; the fixture's usb stays closed and adds no handle to the
    // count below.
    DeviceLink link{host, pauser};
    link.SearchOnly(c.path);
    link.InitDeviceLink();
    link.OpenReader();
    EXPECT_EQ(link.IsReaderOpen(), c.found);
    EXPECT_EQ(host.count(HidCall::ListInterfaces), 0u);
    std::vector<std::pair<std::string, OpenAccess>> expected = {{c.path, OpenAccess::ReadWrite}};
    // sim:0 opens read-write and fails a later check, so it gets no second open. sim:gone fails
    // both opens.
    if (c.fallback)
      expected.emplace_back(c.path, OpenAccess::None);
    EXPECT_EQ(opens(), expected);
    EXPECT_EQ(pauser.waits, std::vector<unsigned>{1000});
    EXPECT_EQ(host.openHandles(), c.found ? 1u : 0u);
    // Brings the shared host back to no open handles before the next case counts them.
    link.CloseReader();
  }
}

TEST_F(ReaderSearchTest, FailedInterfaceSetEndsTheSearchAtOnce) {
  // A reader is present, so the failed listing is what keeps it from being found.
  host.addReader();
  host.listingFails = true;
  usb.OpenReader();
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_EQ(host.count(HidCall::InterfaceAt), 0u);
  EXPECT_EQ(host.count(HidCall::ListingEnd), 0u) << "no set was made, none to destroy";
}

TEST_F(ReaderSearchTest, NoReaderLeavesEverythingReleased) {
  host.addOtherDevices(3);
  usb.OpenReader();
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_EQ(pauser.waits.size(), 3u);
  // Indexes 0 to 2 give the three devices and index 3 finds the end, hence 4 queries but 3 waits.
  EXPECT_EQ(host.count(HidCall::InterfaceAt), 4u);
  expectNothingHeldButTheReader();
}

TEST_F(ReaderSearchTest, InitDeviceLinkReleasesAnOpenReaderAndRemakesTheEvent) {
  host.addReader();
  usb.OpenReader();
  ASSERT_TRUE(usb.IsReaderOpen());
  usb.InitDeviceLink();
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_EQ(host.openHandles(), 0u);
  EXPECT_EQ(host.heldDescriptors(), 0u);
  // Exactly one event shows that the first one was released when the second was made.
  EXPECT_EQ(host.eventsOpen(), 1);
  EXPECT_EQ(usb.ErrorText(), "");
}

TEST_F(ReaderSearchTest, EventFailureIsTheOnlyErrorText) {
  host.eventFails = true;
  usb.InitDeviceLink();
  EXPECT_EQ(usb.ErrorText(), "CreateEvent Failed");
  host.eventFails = false;
  // A success has to clear the text that the failure left.
  usb.InitDeviceLink();
  EXPECT_EQ(usb.ErrorText(), "");
}

TEST_F(ReaderSearchTest, CloseReaderWithNothingOpenCallsNothing) {
  host.clearLog();
  usb.CloseReader();
  usb.CloseReader();
  EXPECT_TRUE(host.log().empty());
}

// Each refused pair has one wrong ID, so a check that looked at only one of the two would fail
// here.
TEST(MatchReaderIdsTest, BothIdsMustMatch) {
  EXPECT_TRUE(MatchReaderIds(ReaderVendorId, ReaderProductId));
  EXPECT_FALSE(MatchReaderIds(ReaderVendorId, 0x001C));
  EXPECT_FALSE(MatchReaderIds(0x845E, ReaderProductId));
  EXPECT_EQ(ReaderProductId, 0x001B);
}

}  // namespace
}  // namespace krv
