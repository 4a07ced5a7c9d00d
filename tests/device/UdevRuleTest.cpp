// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "device/DeviceLink.h"

namespace krv {
namespace {

// The installed rule must name the reader the search looks for, or the operator gets no access.
TEST(UdevRuleTest, MatchesTheReaderIdsOnlyAndTagsItForTheSeat) {
  std::ifstream file(KRV_UDEV_RULE_FILE);
  ASSERT_TRUE(file) << KRV_UDEV_RULE_FILE;
  std::stringstream text;
  text << file.rdbuf();
  char device[64];
  std::snprintf(device, sizeof device, "KERNELS==\"0003:%04X:%04X.*\"", ReaderVendorId,
                ReaderProductId);
  EXPECT_NE(text.str().find(device), std::string::npos) << device;
  EXPECT_NE(text.str().find("SUBSYSTEM==\"hidraw\""), std::string::npos);
  EXPECT_NE(text.str().find("TAG+=\"uaccess\""), std::string::npos);
  EXPECT_EQ(text.str().find("MODE="), std::string::npos) << "no world-writable node";
}

}  // namespace
}  // namespace krv
