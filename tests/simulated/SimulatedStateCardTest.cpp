// SPDX-License-Identifier: GPL-3.0-or-later
// The test cards of a state file's readers, as the window asks for them: which card each reader
// holds, and what it types for it with its memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simulated/SimulatedState.h"

namespace krv {
namespace {

std::unique_ptr<SimulatedState> FromText(const std::string& text, std::string& problem) {
  return SimulatedState::Parse("state.json", std::vector<std::uint8_t>(text.begin(), text.end()),
                               problem);
}

TEST(SimulatedStateCardTest, EachReaderHasTheCardOfItsEntry) {
  std::string problem;
  const auto state = FromText(R"({
    "readers": [
      {"path": "sim:card", "card": {"track2": "4111=3012", "jis2": "ABC 12"},
       "strings": ["", "\r\n", "", "", "T2:"]},
      {"path": "sim:blank", "card": {}},
      {"path": "sim:none"}
    ],
    "otherInterfaces": [{"path": "sim:mouse", "ids": "046d:c52b"}]
  })",
                              problem);
  ASSERT_TRUE(state) << problem;
  EXPECT_EQ(state->Card("sim:card"), (TestCard{std::nullopt, "4111=3012", "ABC 12"}));
  EXPECT_EQ(state->Card("sim:blank"), TestCard{}) << "every track left out is blank";
  EXPECT_EQ(state->Card("sim:none"), std::nullopt) << "the default card stands in";
  EXPECT_EQ(state->Card("sim:mouse"), std::nullopt);
  EXPECT_EQ(state->Reader("sim:mouse"), nullptr);
  EXPECT_EQ(state->Reader("sim:nowhere"), nullptr);

  // The reader's own memory: its Track 2 prefix, the file's card.
  const ReaderModel* reader = state->Reader("sim:card");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(SwipeText(*reader, *state->Card("sim:card")), "T2:;4111=3012?*ABC 12?\r");
}

// The default card stands in for a card in a file, so it must be one a file may hold.
TEST(SimulatedStateCardTest, TheDefaultCardIsOneAStateFileTakes) {
  const TestCard card = DefaultTestCard();
  ASSERT_TRUE(card.track1 && card.track2);
  nlohmann::json entry = {{"card", {{"track1", *card.track1}, {"track2", *card.track2}}}};
  if (card.jis2)
    entry["card"]["jis2"] = *card.jis2;
  std::string problem;
  const auto state = FromText(nlohmann::json({{"readers", {entry}}}).dump(), problem);
  ASSERT_TRUE(state) << problem;
  EXPECT_EQ(state->Card(SimulatedHost::kReaderPath), card);
}

}  // namespace
}  // namespace krv
