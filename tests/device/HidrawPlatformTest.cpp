// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "device/HidrawPlatform.h"
#include "tests/support/RecordingPauser.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Checks the hidraw backend without hardware, against a temporary tree in which a class folder
// names the nodes and a dev folder holds the files to open. The listing tests compare the paths a
// visitor is shown with the folders made, the search test runs a whole DeviceLink search over that
// tree, and the exchange test replaces the ioctl to choose how many bytes are moved. SetUp and
// TearDown give each test its own tree, so a test adds its nodes before it lists them.
class HidrawPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests run in parallel processes with the same
    // seed do not delete each other's tree.
    root = fs::temp_directory_path() /
           ("krv-hidraw-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "class");
    fs::create_directories(root / "dev");
  }
  void TearDown() override { fs::remove_all(root); }
  void node(const std::string& name) { fs::create_directories(root / "class" / name); }

  fs::path root;
};

TEST_F(HidrawPlatformTest, NodesAreListedInTheOrderOfTheirNumbers) {
  // Sorting as text would put hidraw10 before hidraw2, so this input tells number order from text
  // order. The last three names lack either the prefix or the number and must be dropped.
  for (const char* name : {"hidraw10", "hidraw2", "hidraw0", "hidrawx", "hidraw", "other1"}) {
    node(name);
  }
  EXPECT_EQ(HidrawPlatform::ListNodes((root / "class").string()),
            (std::vector<std::string>{"hidraw0", "hidraw2", "hidraw10"}));
}

// Every path the listing shows, in order, until the visitor stops it after `stopAfter` of them.
std::vector<std::string> Listed(HidrawPlatform& platform, std::size_t stopAfter = SIZE_MAX) {
  std::vector<std::string> paths;
  // A listing that its visitor stops still counts as a success, so true is expected for both ways
  // of ending.
  EXPECT_TRUE(platform.listInterfaces([&](const InterfaceEntry& entry) {
    EXPECT_EQ(entry.kind, InterfaceEntry::Kind::Path);
    paths.push_back(entry.path);
    return paths.size() == stopAfter ? ListingStep::Stop : ListingStep::Next;
  }));
  return paths;
}

TEST_F(HidrawPlatformTest, EnumerationGivesDevicePathsThenEnds) {
  node("hidraw3");
  node("hidraw1");
  HidrawPlatform platform((root / "class").string(), (root / "dev").string());
  EXPECT_EQ(Listed(platform), (std::vector<std::string>{(root / "dev" / "hidraw1").string(),
                                                        (root / "dev" / "hidraw3").string()}));
  EXPECT_EQ(Listed(platform, 1), (std::vector<std::string>{(root / "dev" / "hidraw1").string()}))
      << "a listing stopped by its visitor shows no more";
}

// Nodes that are not HID devices (here: plain files) open but answer no HID ioctl: the search
// examines each once, takes none and leaves nothing open.
TEST_F(HidrawPlatformTest, SearchOverNodesThatAreNotReadersFindsNothing) {
  node("hidraw0");
  node("hidraw1");
  std::ofstream(root / "dev" / "hidraw0") << "not a device";
  HidrawPlatform platform((root / "class").string(), (root / "dev").string());
  test::RecordingPauser pauser;
  DeviceLink usb(platform, pauser);
  usb.InitDeviceLink();
  EXPECT_EQ(usb.ErrorText(), "");
  usb.OpenReader();
  EXPECT_FALSE(usb.IsReaderOpen());
  // Only hidraw0 has a file under dev; hidraw1 is listed but cannot be opened, and it still costs
  // its one wait.
  EXPECT_EQ(pauser.waits.size(), 2u);
}

// The kernel says how many bytes went out or came back; a device that moves fewer than the
// report's length has not answered the command.
class ShortReplyPlatform : public HidrawPlatform {
 public:
  int moved = 0;
  int calls = 0;

 protected:
  int FeatureIoctl(int, unsigned long, std::uint8_t* report) override {
    ++calls;
    // moved is -1 in the failing case; without the clamp the end of the fill would lie before its
    // start.
    std::fill(report, report + std::max(moved, 0), std::uint8_t{0x5A});
    return moved;
  }
};

TEST_F(HidrawPlatformTest, AReportMovedInPartIsAFailedExchange) {
  constexpr std::size_t kLength = 131;
  struct Case {
    int moved;
    bool ok;
  };
  // A count of 130 is the closest miss: only the full 131 bytes pass.
  for (const Case c :
       {Case{-1, false}, Case{0, false}, Case{3, false}, Case{static_cast<int>(kLength) - 1, false},
        Case{static_cast<int>(kLength), true}}) {
    SCOPED_TRACE(c.moved);
    ShortReplyPlatform platform;
    platform.moved = c.moved;
    std::vector<std::uint8_t> report(kLength, 0);
    EXPECT_EQ(platform.getFeature(PlatformHandle{0}, report.data(), kLength), c.ok);
    EXPECT_EQ(platform.setFeature(PlatformHandle{0}, report.data(), kLength), c.ok);
    // One ioctl for each of the two exchanges shows that a short count is not tried again.
    EXPECT_EQ(platform.calls, 2);
  }
}

TEST_F(HidrawPlatformTest, MissingClassFolderIsAnEmptySet) {
  HidrawPlatform platform((root / "absent").string(), (root / "dev").string());
  EXPECT_TRUE(Listed(platform).empty());
}

}  // namespace
}  // namespace krv
