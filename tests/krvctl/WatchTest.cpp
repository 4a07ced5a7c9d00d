// SPDX-License-Identifier: GPL-3.0-or-later
// watch: the provisioning station, against simulated readers plugged in and out over time.
#include <signal.h>

#include <regex>

#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The whole text matches the ECMAScript pattern. GoogleTest's own expressions are POSIX ones on
// Linux but a small subset without bracket expressions on Windows; std::regex is the same on both.
MATCHER_P(MatchesRegex, pattern, std::string("matches ") + pattern) {
  return std::regex_match(arg, std::regex(pattern));
}

constexpr auto kLineTimeout = std::chrono::seconds(10);

// One reader after another, each plugged in at a later look, and each pulled out again before
// the next arrives, as at a station with one port.
Json Station(const std::vector<Json>& readers) {
  Json list = Json::array();
  unsigned poll = 1;
  for (std::size_t i = 0; i < readers.size(); ++i, poll += 2) {
    Json reader = {{"path", "sim:r" + std::to_string(i + 1)},
                   {"plugAtPoll", poll},
                   {"unplugAtPoll", poll + 1}};
    if (readers[i].is_object())
      reader.update(readers[i]);
    list.push_back(reader);
  }
  return {{"readers", list}};
}

TEST_F(KrvctlTest, WatchReportsEveryReaderAndAFailureNeverBlocksTheNext) {
  WriteState(Station({{{"firmware", "A1"}},
                      {{"failOnCall", {{"SetFeature", 8}}}},
                      {{"unplugAfterCalls", 12}, {"unplugAtPoll", Json::array()}},
                      {{"access", "denied"}},
                      {{"firmware", "E5\x1b[2J"}}}));
  WriteFile("a.map", SettingsFile({{"PP", "STATION"}}));
  const Finished run = Simulated({"watch", Path("a.map"), "--poll-ms", "5", "--count", "5"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_THAT(lines, SizeIs(6)) << run.out;
  EXPECT_THAT(lines[0], MatchesRegex("sim:r1  A1  ok  [0-9]+ ms"));
  EXPECT_THAT(lines[1],
              MatchesRegex("sim:r2  KRV-SIM V1.00  failed  [0-9]+ ms  The reader sim:r2 "
                           "did not accept a report while sending string 2 \\(TK1P\\).*"));
  EXPECT_THAT(lines[2],
              MatchesRegex("sim:r3  KRV-SIM V1.00  failed  [0-9]+ ms  The reader sim:r3 "
                           "was unplugged while sending string 6 \\(JIS2P\\)\\. It may now "
                           "hold part of the new settings\\. Plug it in again to have "
                           "it prepared anew\\."));
  EXPECT_THAT(lines[3], MatchesRegex("sim:r4  -  failed  [0-9]+ ms  .*Permission denied.*"));
  // Shown, not obeyed by the terminal.
  EXPECT_THAT(lines[4], StartsWith("sim:r5  E5\\x1b[2J  ok  "));
  EXPECT_THAT(lines[5], MatchesRegex("watch ended: 5 readers, 2 ok, 3 failed, [0-9.]+ s"));
  EXPECT_THAT(run.err, HasSubstr("Waiting for readers"));
  // The readers keep what they were sent, in the state file.
  const Json state = State();
  EXPECT_EQ(Strings(state["readers"][0])[0], "STATION");
  EXPECT_EQ(Strings(state["readers"][4])[0], "STATION");
  EXPECT_EQ(Strings(state["readers"][3])[0], "");
}

// Read line by line with a time limit of its own: a watch that wrongly keeps the reader "done"
// would otherwise wait for it for ever.
TEST_F(KrvctlTest, WatchPreparesAReaderAgainOnlyAfterItWasUnplugged) {
  WriteState({{"readers", {{{"path", "sim:r1"}, {"plugAtPoll", {1, 6}}, {"unplugAtPoll", 4}}}}});
  WriteFile("a.map", SettingsFile());
  KrvctlProcess watch({"--simulated", Path("state.json"), "--json", "watch", Path("a.map"),
                       "--poll-ms", "5", "--count", "2"},
                      WithStore({}));
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string> line = watch.ReadLine(kLineTimeout);
    ASSERT_TRUE(line) << "line " << i + 1 << " did not come; so far:\n"
                      << ::testing::PrintToString(lines);
    lines.push_back(*line);
  }
  const Finished run = watch.Wait();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "") << "nothing after the summary";
  for (int i = 0; i < 2; ++i) {
    const Json reader = Json::parse(lines[i]);
    EXPECT_EQ(reader["path"], "sim:r1");
    EXPECT_EQ(reader["result"], "ok");
    EXPECT_EQ(reader["firmware"], "KRV-SIM V1.00");
    EXPECT_TRUE(reader["ms"].is_number_integer());
  }
  const Json summary = Json::parse(lines[2])["summary"];
  EXPECT_EQ(summary["readers"], 2);
  EXPECT_EQ(summary["ok"], 2);
  EXPECT_EQ(summary["failed"], 0);
}

TEST_F(KrvctlTest, WatchEndsOnCtrlCWithASummary) {
  WriteState(Station({{}}));
  WriteFile("a.map", SettingsFile({{"PP", "X"}}));
  KrvctlProcess watch({"--simulated", Path("state.json"), "watch", Path("a.map"), "--poll-ms", "5"},
                      WithStore({}));
  const std::optional<std::string> first = watch.ReadLine(kLineTimeout);
  ASSERT_TRUE(first);
  EXPECT_THAT(*first, MatchesRegex("sim:r1  KRV-SIM V1.00  ok  [0-9]+ ms"));
  watch.Signal(SIGINT);
  const Finished run = watch.Wait();
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.OutLines(), ElementsAre(MatchesRegex("watch ended: 1 reader, 1 ok, 0 failed, "
                                                       "[0-9.]+ s")));
  EXPECT_EQ(Strings(Reader())[0], "X");
}

struct Interruption {
  std::string name;
  int signal;
  Json reader;          // the one reader plugged in before the signal
  std::string summary;  // pattern of the summary line
};

void PrintTo(const Interruption& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Interruption> Interruptions() {
  std::vector<Interruption> cases = {
      {"ctrl_c", SIGINT, Json::object(), "watch ended: 1 reader, 1 ok, 0 failed, [0-9.]+ s"},
      // Not having been done outweighs a failure: the summary still counts it.
      {"ctrl_c_after_a_failure",
       SIGINT,
       {{"failOnCall", {{"SetFeature", 8}}}},
       "watch ended: 1 reader, 0 ok, 1 failed, [0-9.]+ s"},
  };
#ifndef _WIN32
  // The signal a service manager or `timeout` stops the station with.
  cases.push_back(
      {"sigterm", SIGTERM, Json::object(), "watch ended: 1 reader, 1 ok, 0 failed, [0-9.]+ s"});
#endif
  return cases;
}

class WatchInterruptedTest : public KrvctlTest,
                             public ::testing::WithParamInterface<Interruption> {};

// --count N makes N readers the work: a script must not take a station stopped short of them
// for one that prepared them all.
TEST_P(WatchInterruptedTest, BeforeTheCountEndsWith130AndASummary) {
  WriteState(Station({GetParam().reader}));
  WriteFile("a.map", SettingsFile({{"PP", "X"}}));
  KrvctlProcess watch(
      {"--simulated", Path("state.json"), "watch", Path("a.map"), "--poll-ms", "5", "--count", "3"},
      WithStore({}));
  ASSERT_TRUE(watch.ReadLine(kLineTimeout)) << "the first reader's line did not come";
  watch.Signal(GetParam().signal);
  const Finished run = watch.Wait();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_THAT(run.OutLines(), ElementsAre(MatchesRegex(GetParam().summary)));
}

INSTANTIATE_TEST_SUITE_P(Signals, WatchInterruptedTest, ::testing::ValuesIn(Interruptions()),
                         [](const auto& test) { return test.param.name; });

struct WatchEnd {
  std::string name;
  int signal;
  int status;
};

void PrintTo(const WatchEnd& c, std::ostream* os) {
  *os << c.name;
}

class WatchBesideAnotherCommandTest : public KrvctlTest,
                                      public ::testing::WithParamInterface<WatchEnd> {};

// A write to one reader while a watch works on another of the same state file: however the watch
// ends, from its own Ctrl+C to a kill that runs no code of it, the file keeps both.
TEST_P(WatchBesideAnotherCommandTest, KeepsWhatBothWrote) {
  WriteState({{"readers", {{{"path", "sim:a"}}, {{"path", "sim:b"}}}}});
  WriteFile("watch.map", SettingsFile({{"PP", "WATCHED"}}));
  WriteFile("write.map", SettingsFile({{"PP", "WRITTEN"}}));
  KrvctlProcess watch({"--simulated", Path("state.json"), "--device", "sim:a", "watch",
                       Path("watch.map"), "--poll-ms", "5"},
                      WithStore({}));
  const std::optional<std::string> handled = watch.ReadLine(kLineTimeout);
  ASSERT_TRUE(handled);
  EXPECT_THAT(*handled, MatchesRegex("sim:a  KRV-SIM V1.00  ok  [0-9]+ ms"));
  const Finished write = Simulated({"--device", "sim:b", "write", Path("write.map")});
  ASSERT_EQ(write.status, 0) << write.err;
  watch.Signal(GetParam().signal);
  EXPECT_EQ(watch.Wait().status, GetParam().status);
  const Json state = State();
  EXPECT_EQ(Strings(state["readers"][0])[0], "WATCHED");
  EXPECT_EQ(Strings(state["readers"][1])[0], "WRITTEN");
}

#ifdef _WIN32
constexpr int kKill = SIGTERM;  // KrvctlProcess ends the process at once for it
#else
constexpr int kKill = SIGKILL;
#endif

const WatchEnd kWatchEnds[] = {{"ctrl_c", SIGINT, 0}, {"killed", kKill, 128 + kKill}};

INSTANTIATE_TEST_SUITE_P(Ends, WatchBesideAnotherCommandTest, ::testing::ValuesIn(kWatchEnds),
                         [](const auto& test) { return test.param.name; });

TEST_F(KrvctlTest, WatchChecksTheFilesBeforeWaiting) {
  WriteFile("a.map", SettingsFile({{"TK1M", "9"}}));
  const Finished run = Simulated({"watch", Path("a.map"), "--count", "1"});
  EXPECT_EQ(run.status, 6);
  EXPECT_THAT(run.err, HasSubstr("stops at line 9"));
}

}  // namespace
}  // namespace krv::ctl::test
