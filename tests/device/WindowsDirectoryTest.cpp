// SPDX-License-Identifier: GPL-3.0-or-later
// Finding readers on Windows: the HID interface set that SetupAPI lists, the IDs in its paths
// and the system's words for a device that cannot be opened.
#include "device/WindowsDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace krv {
namespace {

using ::testing::HasSubstr;

// Checks how vendor and product IDs are read from the text of an interface path, how an open of an
// absent interface is classed, and how system error numbers are put into words. The path cases
// work on strings alone, while the absent interface is tried against the running system.
struct PathIdsCase {
  std::string path;
  std::optional<HidIds> ids;
};

class InterfacePathIdsTest : public ::testing::TestWithParam<PathIdsCase> {};

TEST_P(InterfacePathIdsTest, ReadsVendorAndProductFromThePath) {
  const std::optional<HidIds> ids = ParseInterfacePathIds(GetParam().path);
  // Stops on a mismatch, so the expected IDs can be dereferenced below when a value was parsed.
  ASSERT_EQ(ids.has_value(), GetParam().ids.has_value()) << GetParam().path;
  if (ids) {
    EXPECT_EQ(ids->vendorId, GetParam().ids->vendorId);
    EXPECT_EQ(ids->productId, GetParam().ids->productId);
  }
}

// Both letter cases are accepted, as is a further part such as MI_01. A missing product ID, one of
// two digits, or a vendor with letters outside hexadecimal gives no IDs at all, not half a result.
INSTANTIATE_TEST_SUITE_P(
    Paths, InterfacePathIdsTest,
    ::testing::Values(
        PathIdsCase{"\\\\?\\hid#vid_0d3a&pid_001b#7&1b2c3d4&0&0000#{4d1e55b2-f16f-11cf-88cb-"
                    "001111000030}",
                    HidIds{0x0D3A, 0x001B}},
        PathIdsCase{"\\\\?\\HID#VID_046D&PID_C52B&MI_01#8&2&0&0000#{4d1e55b2}",
                    HidIds{0x046D, 0xC52B}},
        PathIdsCase{"\\\\?\\hid#vid_0d3a#x", std::nullopt},
        PathIdsCase{"\\\\?\\hid#vid_0d3a&pid_01#x", std::nullopt},
        PathIdsCase{"\\\\?\\hid#vid_zz3a&pid_001b#x", std::nullopt},
        PathIdsCase{"\\\\?\\root#hidvirtual#0000", std::nullopt}, PathIdsCase{"", std::nullopt}));

TEST(WindowsDirectory, AnInterfaceThatIsNotThereIsGone) {
  WindowsDirectory directory;
  const OpenCheck check = directory.CheckOpen(
      "\\\\?\\hid#vid_0d3a&pid_001b#9&0&0&0000#{4d1e55b2-f16f-11cf-88cb-"
      "001111000030}");
  EXPECT_EQ(check.state, OpenState::Gone);
  EXPECT_THAT(check.detail, HasSubstr("ERROR_"));
}

TEST(WindowsErrorText, NamesTheCodesThatHaveAFix) {
  EXPECT_THAT(WindowsErrorText(5), HasSubstr("(ERROR_ACCESS_DENIED)"));
  EXPECT_THAT(WindowsErrorText(32), HasSubstr("(ERROR_SHARING_VIOLATION)"));
  // This code has no name in the text, so its number has to appear instead.
  EXPECT_THAT(WindowsErrorText(1117), HasSubstr("(error 1117)"));
}

}  // namespace
}  // namespace krv
