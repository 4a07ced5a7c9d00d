// SPDX-License-Identifier: GPL-3.0-or-later
// Files that cannot serve: a folder, a file that fails while being read, one far too large. Each
// is reported with its name and the command's status, never by aborting.
#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct Unusable {
  std::string name;
  std::vector<std::string> arguments;  // "{folder}", "{huge}", "{others.map}" name test files
  int status;
  std::string message;
};

void PrintTo(const Unusable& c, std::ostream* os) {
  *os << c.name;
}

class UnusableFileTest : public KrvctlTest, public ::testing::WithParamInterface<Unusable> {
 protected:
  void SetUp() override {
    KrvctlTest::SetUp();
    std::filesystem::create_directory(Path("folder"));
    WriteFile("huge", SettingsFile() + std::string(1024 * 1024, '#'));
    WriteFile("others.map", SettingsFile({{"L", "1"}}));
  }
  std::string Expand(std::string text) const {
    for (const char* name : {"folder", "huge", "others.map"}) {
      const std::string placeholder = std::string("{") + name + "}";
      for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
        text.replace(at, placeholder.size(), Path(name));
    }
    return text;
  }
};

TEST_P(UnusableFileTest, IsReportedByNameWithTheFilesStatus) {
  std::vector<std::string> arguments;
  for (const std::string& a : GetParam().arguments) arguments.push_back(Expand(a));
  const Finished run = Run(arguments);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr(Expand(GetParam().message)));
  EXPECT_THAT(run.err, Not(HasSubstr("terminate")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFileTest,
    ::testing::Values(
        Unusable{"settings_folder",
                 {"write", "{folder}", "--dry-run"},
                 6,
                 "The settings file {folder} cannot be read: it is a folder."},
        Unusable{"verify_folder",
                 {"--simulated", "{folder}/state.json", "verify", "{folder}"},
                 6,
                 "The settings file {folder} cannot be read: it is a folder."},
        Unusable{"layout_folder",
                 {"write", "{others.map}", "--layout", "{folder}", "--dry-run"},
                 6,
                 "The layout file {folder} cannot be read: it is a folder."},
        Unusable{"state_folder",
                 {"--simulated", "{folder}", "info"},
                 8,
                 "The simulated reader's state {folder} cannot be read: it is a folder."},
        Unusable{"failing_read",
                 {"write", "/proc/self/mem", "--dry-run"},
                 6,
                 "The settings file /proc/self/mem cannot be read: reading it failed"},
        Unusable{"huge_settings",
                 {"write", "{huge}", "--dry-run"},
                 6,
                 "The settings file {huge} cannot be read: it is larger than 1024 KiB"},
        Unusable{"huge_layout",
                 {"write", "{others.map}", "--layout", "{huge}", "--dry-run"},
                 6,
                 "The layout file {huge} cannot be read: it is larger than 1024 KiB"}),
    [](const auto& test) { return test.param.name; });

// A file of nothing but unknown keys must not bury the terminal: a few warnings, each cut short,
// then a count of the rest.
TEST_F(KrvctlTest, UnknownKeyWarningsAreCappedAndCut) {
  std::string file = SettingsFile();
  for (int i = 0; i < 50; ++i) file += std::string(5000, 'K') + std::to_string(i) + ":v\r\n";
  WriteFile("a.map", file);
  const Finished run = Run({"write", Path("a.map"), "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto warnings = std::count(run.err.begin(), run.err.end(), '\n');
  EXPECT_EQ(warnings, 11) << run.err.substr(0, 2000);
  EXPECT_THAT(run.err, HasSubstr(": 40 more lines with unknown keys were skipped."));
  EXPECT_LT(run.err.size(), 11u * 300u) << "each warning is a line, not the whole key";
}

// The command did its work, but the readers' memory could not be kept: the run has failed.
TEST_F(KrvctlTest, AStateFileThatCannotBeSavedGivesStatus8) {
  const Finished run = Run({"--simulated", Path("missing/state.json"), "info"});
  EXPECT_EQ(run.status, 8);
  EXPECT_THAT(run.err, HasSubstr("The simulated reader's state was not saved to " +
                                 Path("missing/state.json")));
  EXPECT_THAT(FolderEntries(), ::testing::ElementsAre("config"));
}

// A state file that its loader takes was saved indented, larger than the loader takes, and every
// command after it refused the file.
TEST_F(KrvctlTest, AStateFileNearTheLimitIsSavedAsOneThatLoadsAgain) {
  const auto other = [](std::size_t i) {
    const std::string number = std::to_string(100000 + i);
    return Json{{"path", "sim:other-" + number}, {"ids", "046d:c52b"}};
  };
  Json state = {{"readers", {Json::object()}}, {"otherInterfaces", Json::array()}};
  const std::size_t count = 960 * 1024 / (other(0).dump().size() + 1);
  for (std::size_t i = 0; i < count; ++i) state["otherInterfaces"].push_back(other(i));
  WriteFile("state.json", state.dump());
  WriteFile("station.map", SettingsFile({{"PP", "ACME"}}));

  const Finished write = Simulated({"write", Path("station.map")});
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_LE(ReadFile("state.json").size(), 1024u * 1024u);
  const Finished info = Simulated({"info"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(Strings(Reader())[0], "ACME");
}

#ifndef _WIN32
// A named pipe where the state file's lock goes held krvctl for ever.
TEST_F(KrvctlTest, APipeInPlaceOfTheLockFileIsRefused) {
  ASSERT_EQ(::mkfifo(Path(".state.json.lock").c_str(), 0600), 0);
  WriteFile("station.map", SettingsFile({{"PP", "ACME"}}));
  const Finished run = Simulated({"write", Path("station.map")});
  EXPECT_EQ(run.status, 8);
  EXPECT_THAT(run.err, HasSubstr(Path(".state.json.lock") + " is not an ordinary file"));
}
#endif

}  // namespace
}  // namespace krv::ctl::test
