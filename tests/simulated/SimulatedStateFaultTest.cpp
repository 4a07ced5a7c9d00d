// SPDX-License-Identifier: GPL-3.0-or-later
// The faults a state file names, as the device link meets them: each name must take the step of
// the search or of the exchange it has always taken, counted as it has always been counted, since
// users' files and scripts rely on those names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "simulated/SimulatedState.h"
#include "tests/support/RecordingPauser.h"

namespace krv {
namespace {

struct FaultCase {
  const char* name;
  // The faults: put into the first reader's entry, or at the top of the file.
  const char* faults;
  bool wholeHost;
  // What each of four tries (a search, then the firmware asked for) came to: the last letter of
  // the reader found ("a" or "b"), "!" after it when its firmware could not be read, "-" when no
  // reader was found; "E" first when the link could not be started.
  const char* tries;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class SimulatedStateFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimulatedStateFaultTest, TakesItsStepAndCountsAsItAlwaysHas) {
  const FaultCase& c = GetParam();
  const std::string faults = std::string("\"failOnCall\": ") + c.faults;
  const std::string text =
      std::string(R"({"readers": [{"path": "sim:a")") + (c.wholeHost ? "" : ", " + faults) +
      R"(}, {"path": "sim:b"}], "otherInterfaces": [{"path": "sim:o", "ids": "046d:c52b"}])" +
      (c.wholeHost ? ", " + faults : "") + "}";
  std::string problem;
  const std::unique_ptr<SimulatedState> state = SimulatedState::Parse(
      "state.json", std::vector<std::uint8_t>(text.begin(), text.end()), problem);
  ASSERT_TRUE(state) << problem;

  test::RecordingPauser pauser;
  DeviceLink link(state->platform(), pauser);
  link.InitDeviceLink();
  std::string tries = link.ErrorText().empty() ? "" : "E";
  for (int i = 0; i < 4; ++i) {
    link.CloseReader();
    link.OpenReader();
    if (!tries.empty() && tries.back() != 'E')
      tries += ' ';
    const std::optional<std::string> path = state->OpenReaderPath();
    if (!path) {
      tries += '-';
      continue;
    }
    tries += path->back();
    std::string firmware;
    if (!link.ReadFirmwareVersion(firmware))
      tries += '!';
  }
  EXPECT_EQ(tries, c.tries);
}

// Pairs of faults whose counts would come out otherwise were either name to take the other's
// step: the preparsed data is asked for only once the IDs match, the capabilities only once the
// preparsed data is there, and a get only after its set.
INSTANTIATE_TEST_SUITE_P(
    Names, SimulatedStateFaultTest,
    ::testing::Values(
        FaultCase{"None", "{}", false, "a a a a"},
        FaultCase{"OpenNeedsBothOpensToFail", R"({"Open": 1})", false, "a a a a"},
        FaultCase{"OpenBoth", R"({"Open": [1, 2]})", false, "b a a a"},
        FaultCase{"AttributesBeforePreparsedData", R"({"Attributes": 2, "GetPreparsedData": 1})",
                  false, "b b a a"},
        FaultCase{"PreparsedDataBeforeCapabilities",
                  R"({"GetPreparsedData": 1, "FeatureReportByteLength": 2})", false, "b a b a"},
        FaultCase{"SetBeforeGet", R"({"SetFeature": 1, "GetFeature": 2})", false, "a! a a! a"},
        FaultCase{"HostEvent", R"({"CreateEvent": 1})", true, "Ea a a a"},
        FaultCase{"HostInterfaceSet", R"({"OpenInterfaceSet": [1, 3]})", true, "- a - a"},
        // The look-up that finds no more interfaces counts as well: the first search skips all
        // three and ends at the 4th look-up, so the second skips "a" at the 5th and takes "b".
        FaultCase{"HostInterfaceAt", R"({"InterfaceAt": [1, 2, 3, 5]})", true, "- b a a"},
        FaultCase{"HostOpenCountsEveryDevice", R"({"Open": [1, 2, 4, 5]})", true, "b b a a"},
        // Both readers refused, so the first search asks the other device for its IDs, but
        // never for more: only a fault of the IDs is spent on it.
        FaultCase{"HostAttributesCountEveryDevice", R"({"Open": [1, 2, 3, 4], "Attributes": 2})",
                  true, "- b a a"},
        FaultCase{"HostPreparsedDataOnlyOfReaders",
                  R"({"Open": [1, 2, 3, 4], "GetPreparsedData": 1})", true, "- b a a"},
        FaultCase{"HostCapabilities", R"({"FeatureReportByteLength": [1, 3]})", true, "b b a a"},
        FaultCase{"HostGet", R"({"GetFeature": 2})", true, "a a! a a"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

}  // namespace
}  // namespace krv
