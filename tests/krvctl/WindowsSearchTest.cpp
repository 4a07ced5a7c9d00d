// Finding readers on Windows: the HID interface set that SetupAPI lists, the IDs in its paths,
// and krvctl on a host without a reader (Wine's virtual devices, or none at all).
#include "tests/krvctl/KrvctlTest.h"
#include "tools/krvctl/Session.h"
#include "tools/krvctl/WindowsDirectory.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct PathIdsCase {
  std::string path;
  std::optional<HidIds> ids;
};

class InterfacePathIdsTest : public ::testing::TestWithParam<PathIdsCase> {};

TEST_P(InterfacePathIdsTest, ReadsVendorAndProductFromThePath) {
  const std::optional<HidIds> ids = ParseInterfacePathIds(GetParam().path);
  ASSERT_EQ(ids.has_value(), GetParam().ids.has_value()) << GetParam().path;
  if (ids) {
    EXPECT_EQ(ids->vendorId, GetParam().ids->vendorId);
    EXPECT_EQ(ids->productId, GetParam().ids->productId);
  }
}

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
  EXPECT_THAT(WindowsErrorText(1117), HasSubstr("(error 1117)"));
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
