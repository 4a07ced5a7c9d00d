// SPDX-License-Identifier: GPL-3.0-or-later
// Finding readers on Linux from what the kernel publishes in sysfs, without opening anything.
#include "device/SysfsDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace krv {
namespace {

namespace fs = std::filesystem;

// Checks how readers are found from the text that sysfs holds about each hidraw node. The parser
// cases feed single uevent texts to ParseHidId; the directory tests build temporary class and dev
// folders, let SysfsDirectory read them and pass the result on to ReaderPaths or ChooseReader. The
// nodes exist only as the folders and files a test has made, so they are added before the
// directory is asked. The last tests check the answers given when nothing is listed or a node
// cannot be used.
struct HidIdCase {
  std::string uevent;
  std::optional<HidIds> ids;
};

// Shows only the first line of the uevent in test output. Without a line break, find gives npos
// and substr keeps the whole text.
void PrintTo(const HidIdCase& c, std::ostream* os) {
  *os << '"' << c.uevent.substr(0, c.uevent.find('\n')) << '"';
}

class ParseHidIdTest : public ::testing::TestWithParam<HidIdCase> {};

TEST_P(ParseHidIdTest, ReadsVendorAndProductFromTheUevent) {
  const std::optional<HidIds> ids = ParseHidId(GetParam().uevent);
  // The fatal check ends the test on a mismatch, so below a parsed value implies an expected one
  // that can be dereferenced.
  ASSERT_EQ(ids.has_value(), GetParam().ids.has_value());
  if (ids) {
    EXPECT_EQ(ids->vendorId, GetParam().ids->vendorId);
    EXPECT_EQ(ids->productId, GetParam().ids->productId);
  }
}

// The first number is the bus and is not part of the result. 00010D3A must be refused because it
// does not fit sixteen bits: cut down to 0x0D3A it would pass for the vendor in the first case.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHidIdTest,
    ::testing::Values(
        HidIdCase{"DRIVER=hid-generic\nHID_ID=0003:00000D3A:0000001B\nHID_NAME=Reader\n",
                  HidIds{0x0D3A, 0x001B}},
        HidIdCase{"HID_ID=0005:0000046d:0000b342", HidIds{0x046D, 0xB342}},
        HidIdCase{"HID_NAME=x\n", std::nullopt}, HidIdCase{"HID_ID=0003:00000D3A\n", std::nullopt},
        HidIdCase{"HID_ID=0003:00010D3A:0000001B\n", std::nullopt},
        HidIdCase{"HID_ID=0003:zz:0000001B\n", std::nullopt}, HidIdCase{"", std::nullopt}));

class SysfsDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "krvctl-sysfs-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern holds
    // the real folder name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "class");
    fs::create_directories(root_ / "dev");
  }
  void TearDown() override { fs::remove_all(root_); }

  // An empty hidId leaves the node without a uevent file, which makes a node whose IDs are
  // unknown.
  void AddNode(const std::string& name, const std::string& hidId) {
    fs::create_directories(root_ / "class" / name / "device");
    if (!hidId.empty())
      std::ofstream(root_ / "class" / name / "device" / "uevent") << "HID_ID=" << hidId << "\n";
  }
  SysfsDirectory Directory() const {
    return SysfsDirectory((root_ / "class").string(), (root_ / "dev").string());
  }
  std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

  fs::path root_;
};

TEST_F(SysfsDirectoryTest, ListsTheNodesInNumberOrderWithTheirIds) {
  AddNode("hidraw10", "0003:00000D3A:0000001B");
  AddNode("hidraw2", "0003:0000046D:0000C52B");
  AddNode("hidraw0", "");
  fs::create_directories(root_ / "class" / "not-a-node");
  SysfsDirectory directory = Directory();
  const std::vector<HidInterface> interfaces = directory.Interfaces();
  ASSERT_EQ(interfaces.size(), 3u);
  EXPECT_EQ(interfaces[0].path, Dev("hidraw0"));
  // A node without IDs is still listed, but ReaderPaths leaves it out.
  EXPECT_FALSE(interfaces[0].ids);
  EXPECT_EQ(interfaces[1].path, Dev("hidraw2"));
  EXPECT_EQ(interfaces[1].ids->vendorId, 0x046D);
  EXPECT_EQ(interfaces[2].path, Dev("hidraw10"));
  EXPECT_EQ(ReaderPaths(interfaces), std::vector<std::string>{Dev("hidraw10")});
}

TEST_F(SysfsDirectoryTest, ChoosesTheOneReaderAmongOtherDevices) {
  // The product IDs run from C510 to C529; starting at 10 keeps two digits at the end and so eight
  // in the whole number.
  for (int i = 0; i < 20; ++i)
    AddNode("hidraw" + std::to_string(i), "0003:0000046D:0000C5" + std::to_string(10 + i));
  AddNode("hidraw20", "0003:00000D3A:0000001B");
  SysfsDirectory directory = Directory();
  const ReaderChoice reader = ChooseReader(directory, std::nullopt);
  ASSERT_TRUE(reader);
  EXPECT_EQ(*reader, Dev("hidraw20"));
}

TEST_F(SysfsDirectoryTest, SaysWhyThereIsNothingToFind) {
  SysfsDirectory empty = Directory();
  EXPECT_NE(empty.NoInterfacesMessage().find("is empty"), std::string::npos);
  SysfsDirectory missing((root_ / "nothing").string(), (root_ / "dev").string());
  EXPECT_NE(missing.NoInterfacesMessage().find("hidraw driver is not loaded"), std::string::npos);
}

TEST_F(SysfsDirectoryTest, TellsAVanishedNodeFromOneThatIsNotAHidDevice) {
  std::ofstream(Dev("hidraw3")) << "not a device";
  SysfsDirectory directory = Directory();
  // hidraw4 has no file under dev. hidraw3 has one, but a plain file gives no report descriptor.
  EXPECT_EQ(directory.CheckOpen(Dev("hidraw4")).state, OpenState::Gone);
  const OpenCheck check = directory.CheckOpen(Dev("hidraw3"));
  EXPECT_EQ(check.state, OpenState::BusyOrFailing);
  EXPECT_EQ(check.detail, "its report descriptor cannot be read");
  EXPECT_FALSE(check.fix.empty());
}

}  // namespace
}  // namespace krv
