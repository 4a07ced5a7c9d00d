// SPDX-License-Identifier: GPL-3.0-or-later
// What a simulated reader types for one swipe, from the record and texts it keeps.
#include <gtest/gtest.h>

#include <map>

#include "simulated/ReaderSwipe.h"

namespace krv {
namespace {

// Record bytes by their place in the record, written out here rather than looked up, so that a
// swipe reading the wrong byte shows.
constexpr std::size_t kTk1Mode = 0, kTk2Mode = 1, kJisMode = 2;
constexpr std::size_t kTk1Ss = 3, kTk1Es = 4, kTk2Ss = 5, kTk2Es = 6;
constexpr std::size_t kOrder = 9;
constexpr std::size_t kTk1Sc = 10, kTk1Len = 11, kTk2Sc = 12, kTk2Len = 13, kJisSc = 14;
// String numbers.
constexpr std::size_t kPP = 0, kPS = 1, kTk1P = 2, kTk1S = 3, kTk2P = 4, kTk2S = 5;
constexpr std::size_t kJisP = 6, kJisS = 7;
constexpr std::size_t kOk = 8, kFailed = 9, kTk1Err = 10, kTk2Err = 11, kJisErr = 12;

const TestCard kCard = {"NAME^1", "12=34", "JJ"};

struct SwipeCase {
  std::string name;
  std::map<std::size_t, std::uint8_t> record;  // changes to the factory record
  std::map<std::size_t, std::string> strings;  // changes to the factory strings
  TestCard card;
  std::string typed;
};

void PrintTo(const SwipeCase& c, std::ostream* os) {
  *os << c.name;
}

class SwipeTextTest : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(SwipeTextTest, TypesWhatTheSettingsSay) {
  ReaderModel reader;
  for (const auto& [at, value] : GetParam().record) reader.record[at] = value;
  for (const auto& [at, text] : GetParam().strings) reader.strings[at] = text;
  EXPECT_EQ(SwipeText(reader, GetParam().card), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwipeTextTest,
    ::testing::Values(
        // Every track enabled, TK1-TK2-JIS2, the package suffix "<CR>" as the reader keeps it.
        SwipeCase{"factory_reader", {}, {}, kCard, "%NAME^1?;12=34?*JJ?\r"},
        SwipeCase{"prefixes_and_suffixes",
                  {},
                  {{kPP, "<"},
                   {kPS, ">"},
                   {kTk1P, "[1"},
                   {kTk1S, "]"},
                   {kTk2P, "[2"},
                   {kTk2S, "}"},
                   {kJisP, "[J"},
                   {kJisS, ")"},
                   {kOk, "+"},
                   {kFailed, "-"}},
                  kCard,
                  "<[1%NAME^1?][2;12=34?}[J*JJ?)+>"},
        SwipeCase{"order_tk1_jis2_tk2", {{kOrder, 1}}, {}, kCard, "%NAME^1?*JJ?;12=34?\r"},
        SwipeCase{"order_tk2_jis2_tk1", {{kOrder, 3}}, {}, kCard, ";12=34?*JJ?%NAME^1?\r"},
        SwipeCase{"order_jis2_tk2_tk1", {{kOrder, 5}}, {}, kCard, "*JJ?;12=34?%NAME^1?\r"},
        SwipeCase{
            "order_past_the_list_is_the_first", {{kOrder, 6}}, {}, kCard, "%NAME^1?;12=34?*JJ?\r"},
        SwipeCase{"disabled_track_types_nothing_of_its_own",
                  {{kTk2Mode, 0}},
                  {{kTk2P, "[2"}, {kTk2Err, "E2"}},
                  kCard,
                  "%NAME^1?*JJ?\r"},
        SwipeCase{"blank_enabled_track_types_its_error_message_and_succeeds",
                  {},
                  {{kJisP, "[J"}, {kJisS, "]"}, {kJisErr, "EJ"}, {kOk, "+"}, {kFailed, "-"}},
                  {"NAME^1", "12=34", std::nullopt},
                  "%NAME^1?;12=34?[JEJ]+\r"},
        SwipeCase{"blank_required_track_fails",
                  {{kJisMode, 1}},
                  {{kJisErr, "EJ"}, {kOk, "+"}, {kFailed, "-"}},
                  {"NAME^1", "12=34", std::nullopt},
                  "%NAME^1?;12=34?EJ-\r"},
        SwipeCase{"blank_card_fails_without_a_required_track",
                  {},
                  {{kTk1Err, "E1"}, {kTk2Err, "E2"}, {kJisErr, "EJ"}, {kOk, "+"}, {kFailed, "-"}},
                  {},
                  "E1E2EJ-\r"},
        SwipeCase{"every_track_disabled_reads_nothing_and_fails",
                  {{kTk1Mode, 0}, {kTk2Mode, 0}, {kJisMode, 0}},
                  {{kOk, "+"}, {kFailed, "-"}},
                  kCard,
                  "-\r"},
        SwipeCase{"decode_mode_past_the_list_reads_as_enable",
                  {{kTk1Mode, 7}},
                  {},
                  kCard,
                  "%NAME^1?;12=34?*JJ?\r"},
        SwipeCase{"sentinels_as_the_record_has_them_and_none_for_0",
                  {{kTk1Ss, 'S'}, {kTk1Es, 'E'}, {kTk2Ss, 0}, {kTk2Es, 0}},
                  {},
                  kCard,
                  "SNAME^1E12=34*JJ?\r"},
        SwipeCase{"start_character_and_length",
                  {{kTk1Sc, 3}, {kTk1Len, 2}, {kTk2Sc, 0}, {kTk2Len, 3}, {kJisSc, 9}},
                  {},
                  kCard,
                  "%ME?;12=?*?\r"},
        SwipeCase{"empty_track_is_read_with_its_sentinels",
                  {},
                  {{kTk2Err, "E2"}},
                  {"NAME^1", "", "JJ"},
                  "%NAME^1?;?*JJ?\r"},
        // CR LF is one Enter wherever it stands; a lone LF and a byte no key table reaches
        // (0x80, the euro sign) are typed as kept.
        SwipeCase{"texts_as_kept_with_cr_lf_as_enter",
                  {},
                  {{kPP, "\x80"}, {kTk1S, "\r\n\r\n"}, {kPS, "\n\r\n"}},
                  kCard,
                  "\x80%NAME^1?\r\r;12=34?*JJ?\n\r"}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace krv
