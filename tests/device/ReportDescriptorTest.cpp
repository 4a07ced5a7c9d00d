// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "device/ReportDescriptor.h"

namespace krv {
namespace {

struct DescriptorCase {
  const char* name;
  std::vector<std::uint8_t> descriptor;
  std::optional<std::uint16_t> length;
  friend void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }
};

class ReportDescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReportDescriptorTest, CountsTheFeatureReportAsWindowsDoes) {
  EXPECT_EQ(FeatureReportLength(GetParam().descriptor), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ReportDescriptorTest,
    ::testing::Values(
        // The reader: one vendor feature report of 130 bytes, no report ID.
        DescriptorCase{"Reader",
                       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02, 0x15, 0x00,
                        0x26, 0xFF, 0x00, 0x75, 0x08, 0x96, 0x82, 0x00, 0xB1, 0x02, 0xC0},
                       131},
        // A boot mouse: input only.
        DescriptorCase{
            "NoFeatureReport",
            {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0},
            0},
        // Two IDs: 3 + 2 bytes under ID 1, 10 bytes under ID 2; bits rounded up to bytes.
        DescriptorCase{"LongestOfSeveralIds",
                       {0x85, 0x01, 0x75, 0x08, 0x95, 0x03, 0xB1, 0x02, 0x95, 0x02,
                        0xB1, 0x02, 0x85, 0x02, 0x75, 0x01, 0x95, 0x4F, 0xB1, 0x02},
                       11},
        // Push keeps size and count; Pop brings them back.
        DescriptorCase{"PushPop", {0x75, 0x08, 0x95, 0x04, 0xA4, 0x95, 0x40, 0xB4, 0xB1, 0x02}, 5},
        DescriptorCase{"LongItemSkipped",
                       {0xFE, 0x02, 0x10, 0xB1, 0x02, 0x75, 0x08, 0x95, 0x02, 0xB1, 0x02},
                       3},
        DescriptorCase{"Empty", {}, 0},
        DescriptorCase{"TruncatedItem", {0x75, 0x08, 0x96, 0x82}, std::nullopt},
        DescriptorCase{"TruncatedLongItem", {0xFE, 0x05, 0x00, 0x01}, std::nullopt},
        DescriptorCase{"PopWithoutPush", {0xB4}, std::nullopt},
        DescriptorCase{"LongerThanSixteenBits",
                       {0x75, 0x20, 0x97, 0xFF, 0xFF, 0x00, 0x00, 0xB1, 0x02},
                       std::nullopt}),
    [](const ::testing::TestParamInfo<DescriptorCase>& param) { return param.param.name; });

}  // namespace
}  // namespace krv
