// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "device/FeatureReport.h"
#include "simulated/ReaderModel.h"

namespace krv {
namespace {

// A report as the device sees it: no report-ID byte.
std::vector<std::uint8_t> Wire(std::uint8_t command, std::uint8_t parameter,
                               std::vector<std::uint8_t> payload = {}) {
  // The buffer starts full-length and zeroed, so whatever the payload leaves unset goes out as 0.
  // The payload may hold at most kReportDataLength - 2 bytes, because the copy below does not
  // check the bounds.
  std::vector<std::uint8_t> data(ReaderModel::kReportDataLength, 0);
  data[0] = command;
  data[1] = parameter;
  std::copy(payload.begin(), payload.end(), data.begin() + 2);
  return data;
}

TEST(ReaderModelTest, ConfigRecordRoundTrips) {
  ReaderModel reader;
  std::vector<std::uint8_t> record(16);
  // The largest value is 15 * 7 = 105, so the cast loses nothing, and all 16 values differ, so a
  // shifted or swapped byte shows.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(reader.setReport(Wire(ReaderCommand::WriteConfig, 0, record)));
  ASSERT_TRUE(reader.setReport(Wire(ReaderCommand::ReadConfig, 0)));
  const std::vector<std::uint8_t> reply = reader.getReport();
  ASSERT_EQ(reply.size(), ReaderModel::kReportDataLength);
  // The record follows two leading bytes, so its 16 bytes fill places 2 to 17 of the reply.
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 2, reply.begin() + 18), record);
  EXPECT_TRUE(std::all_of(reply.begin() + 18, reply.end(), [](auto b) { return b == 0; }));
}

TEST(ReaderModelTest, StringsAreKeptWithZeroBytesAndReadBackAsFourteenReplies) {
  ReaderModel reader;
  // The payload is a length and then the text. The 3 counts the zero byte, which therefore belongs
  // to the string and does not end it.
  ASSERT_TRUE(reader.setReport(Wire(ReaderCommand::WriteStringSetting, 13, {3, 0, 'A', 'B'})));
  ASSERT_TRUE(reader.setReport(Wire(ReaderCommand::ReadStringSettings, 0)));
  // A single query serves the whole loop: each get moves on to the next string, with its index in
  // byte 1, its length in byte 2 and its text from byte 3.
  for (std::uint8_t k = 0; k < 14; ++k) {
    const std::vector<std::uint8_t> reply = reader.getReport();
    EXPECT_EQ(reply[1], k);
    EXPECT_EQ(reply[2], reader.strings[k].size());
    EXPECT_EQ(std::string(reply.begin() + 3, reply.begin() + 3 + reply[2]), reader.strings[k]);
  }
  // The explicit 3 is needed because a string built from the bare literal would stop at its
  // leading zero byte.
  EXPECT_EQ(reader.strings[13], std::string("\0AB", 3));
}

TEST(ReaderModelTest, LayoutBlocksLandAtTheirOffsets) {
  ReaderModel reader;
  for (std::uint8_t block = 0; block < 4; ++block) {
    // Blocks are filled with 1 to 4, not 0 to 3, so that a block never written cannot pass for
    // block 0.
    ASSERT_TRUE(reader.setReport(
        Wire(ReaderCommand::WriteKeyLayout, block, std::vector<std::uint8_t>(128, block + 1u))));
  }
  for (std::size_t i = 0; i < reader.keyLayout.size(); ++i) {
    // Integer division gives the block: index 127 expects 1, index 128 expects 2.
    ASSERT_EQ(reader.keyLayout[i], i / 128 + 1) << i;
  }
}

TEST(ReaderModelTest, RejectsWhatHardwareWouldStall) {
  ReaderModel reader;
  const auto before = reader.strings;
  for (const std::vector<std::uint8_t>& bad : {
           // Wire pads to full length, so the first four are refused for what they say. The last
           // two are built bare because they must be too short.
           Wire(0x99, 0),                                                // unknown command
           Wire(ReaderCommand::WriteStringSetting, 14, {1, 'x'}),        // index past 13
           Wire(ReaderCommand::WriteStringSetting, 0, {128}),            // longer than 127
           Wire(ReaderCommand::WriteKeyLayout, 4),                       // block past 3
           std::vector<std::uint8_t>{ReaderCommand::WriteConfig, 0, 1},  // record cut short
           std::vector<std::uint8_t>{ReaderCommand::ReadConfig},         // no parameter byte
       }) {
    EXPECT_FALSE(reader.setReport(bad));
  }
  // A refused report must leave no trace, neither in the strings nor in the list of commands
  // received.
  EXPECT_EQ(reader.strings, before);
  EXPECT_TRUE(reader.commandsReceived.empty());
}

TEST(ReaderModelTest, GetWithoutQueryGivesZeros) {
  ReaderModel reader;
  EXPECT_EQ(reader.getReport(), std::vector<std::uint8_t>(ReaderModel::kReportDataLength, 0));
}

}  // namespace
}  // namespace krv
