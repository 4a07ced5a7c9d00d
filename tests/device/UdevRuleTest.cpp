#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "device/USBIO.h"

namespace krv {
namespace {

// The installed rule must name the reader the search looks for, or the operator gets no access.
TEST(UdevRuleTest, MatchesTheReaderIdsOnlyAndTagsItForTheSeat) {
  std::ifstream file(KRV_UDEV_RULE_FILE);
  ASSERT_TRUE(file) << KRV_UDEV_RULE_FILE;
  std::stringstream text;
  text << file.rdbuf();
  char vendor[64];
  char product[64];
  std::snprintf(vendor, sizeof vendor, "ATTRS{idVendor}==\"%04x\"", ReaderVendorId);
  std::snprintf(product, sizeof product, "ATTRS{idProduct}==\"%04x\"", ReaderProductId);
  EXPECT_NE(text.str().find(vendor), std::string::npos);
  EXPECT_NE(text.str().find(product), std::string::npos);
  EXPECT_NE(text.str().find("SUBSYSTEM==\"hidraw\""), std::string::npos);
  EXPECT_NE(text.str().find("TAG+=\"uaccess\""), std::string::npos);
  EXPECT_EQ(text.str().find("MODE="), std::string::npos) << "no world-writable node";
}

}  // namespace
}  // namespace krv
