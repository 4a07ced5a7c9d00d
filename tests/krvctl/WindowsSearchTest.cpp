// SPDX-License-Identifier: GPL-3.0-or-later
// krvctl on a Windows host without a reader (Wine's virtual devices, or none at all): the
// search over SetupAPI's HID interface set says so plainly.
#include "device/WindowsDirectory.h"
#include "tests/krvctl/KrvctlTest.h"
#include "tools/krvctl/Session.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The system's own interfaces: whatever the host has, each is listed with a path, checking one
// answers in Windows' terms, and no reader is among them (a test host has none).
TEST(WindowsDirectory, ListsTheSystemsInterfacesAndFindsNoReader) {
  WindowsDirectory directory;
  const std::vector<HidInterface> interfaces = directory.Interfaces();
  std::cout << "HID interfaces listed: " << interfaces.size() << "\n";
  for (const HidInterface& hid : interfaces) {
    EXPECT_FALSE(hid.path.empty());
    EXPECT_FALSE(IsReader(hid)) << hid.path;
    const OpenCheck check = directory.CheckOpen(hid.path);
    if (check.state != OpenState::Ready) {
      EXPECT_FALSE(check.detail.empty()) << hid.path;
    }
  }
  EXPECT_EQ(directory.Interfaces().size(), interfaces.size()) << "the list is not stable";
  const Expected<std::string> chosen = ReaderToUse(directory, std::nullopt);
  ASSERT_FALSE(chosen);
  EXPECT_EQ(chosen.failure().code, ExitCode::NotFound);
  EXPECT_THAT(chosen.failure().message, HasSubstr("No reader found"));
}

// The whole program on the system's interfaces: no reader, said plainly, with status 3.
struct NoReaderCase {
  std::string name;
  std::vector<std::string> arguments;
};

void PrintTo(const NoReaderCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowsSearchTest : public KrvctlTest, public ::testing::WithParamInterface<NoReaderCase> {};

TEST_P(WindowsSearchTest, ReportsThatNoReaderIsAttached) {
  const Finished run = Run(GetParam().arguments);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr("No reader found"));
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowsSearchTest,
                         ::testing::Values(NoReaderCase{"list", {"list"}},
                                           NoReaderCase{"list_json", {"--json", "list"}},
                                           NoReaderCase{"info", {"info"}},
                                           NoReaderCase{"read", {"read"}}),
                         [](const auto& test) { return test.param.name; });

TEST_F(KrvctlTest, ADeviceThatIsNotAttachedIsNotFound) {
  const Finished run = Run({"info", "--device", "\\\\?\\hid#vid_0d3a&pid_001b#absent"});
  EXPECT_EQ(run.status, 3);
  EXPECT_THAT(run.err, HasSubstr("no HID interface has that path now"));
}

}  // namespace
}  // namespace krv::ctl::test
