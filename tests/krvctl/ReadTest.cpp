// SPDX-License-Identifier: GPL-3.0-or-later
// read: the reader's settings as a settings file, written whole or not at all.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A reader holding settings that differ from the initial values in every kind of field.
Json ConfiguredReader() {
  std::vector<std::string> strings(14);
  strings[0] = "PKG";
  strings[1] = " ";
  strings[2] = "\r\n";
  strings[10] = "ERR1";
  strings[13] =
      "\x01"
      "AB C";
  return {{"path", "sim:r1"},
          {"strings", strings},
          {"record", RecordHex({{0, 1}, {3, '#'}, {9, 5}, {11, 40}})}};
}

TEST_F(KrvctlTest, ReadWritesTheSettingsFileToStandardOutput) {
  WriteState({{"readers", {ConfiguredReader()}}});
  const Finished run = Simulated({"read"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err, IsEmpty());
  EXPECT_EQ(run.out, SettingsFile({{"PP", "PKG"},
                                   {"PS", "<SP>"},
                                   {"TK1P", "<CR>"},
                                   {"TK1ErrMsg", "ERR1"},
                                   {"TK1M", "1"},
                                   {"TK1SS", "#"},
                                   {"OO", "5"},
                                   {"TK1Len", "40"},
                                   {"JIS2Prohibit", "1AB C"}}));
}

TEST_F(KrvctlTest, ReadToAFileReplacesItAndJsonGivesTheSettings) {
  WriteState({{"readers", {ConfiguredReader()}}});
  WriteFile("out.map", "old");
  const Finished run = Simulated({"--json", "read", "-o", Path("out.map")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile("out.map"), Simulated({"read"}).out);
  const Json result = Json::parse(run.out);
  EXPECT_EQ(result["path"], "sim:r1");
  EXPECT_EQ(result["file"], Path("out.map"));
  EXPECT_EQ(result["settings"]["PP"], "PKG");
  EXPECT_EQ(result["settings"]["JIS2Prohibit"], "1AB C");
  EXPECT_EQ(result["settings"].size(), 31u);
}

struct ReadFailure {
  std::string name;
  Json reader;  // fields added to the reader
  int status;
  std::string message;
};

void PrintTo(const ReadFailure& c, std::ostream* os) {
  *os << c.name;
}

class ReadFailureTest : public KrvctlTest, public ::testing::WithParamInterface<ReadFailure> {};

// Whichever exchange fails, the file that was there stays as it was and nothing is left beside it.
TEST_P(ReadFailureTest, LeavesTheFileUntouched) {
  Json reader = ConfiguredReader();
  reader.update(GetParam().reader);
  WriteState({{"readers", {reader}}});
  WriteFile("out.map", "the operator's file");
  const Finished run = Simulated({"read", "-o", Path("out.map")});
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_EQ(ReadFile("out.map"), "the operator's file");
  EXPECT_THAT(FolderEntries(), ElementsAre("config", "out.map", "state.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, ReadFailureTest,
    ::testing::Values(
        ReadFailure{"open", {{"failOnCall", {{"Open", {1, 2}}}}}, 4, "did not answer when opened"},
        ReadFailure{"string_query",
                    {{"failOnCall", {{"SetFeature", 1}}}},
                    5,
                    "did not accept a report while reading its strings"},
        ReadFailure{"first_string",
                    {{"failOnCall", {{"GetFeature", 1}}}},
                    5,
                    "did not accept a report while reading its strings"},
        ReadFailure{"last_string",
                    {{"failOnCall", {{"GetFeature", 14}}}},
                    5,
                    "did not accept a report while reading its strings"},
        ReadFailure{"record_query",
                    {{"failOnCall", {{"SetFeature", 2}}}},
                    5,
                    "did not accept a report while reading its configuration record"},
        ReadFailure{"record_reply",
                    {{"failOnCall", {{"GetFeature", 15}}}},
                    5,
                    "did not accept a report while reading its configuration record"},
        ReadFailure{"unplugged",
                    {{"unplugAfterCalls", 6}},
                    5,
                    "was unplugged while reading its strings. Plug it in"},
        ReadFailure{"line_break",
                    {{"strings", {"A\r\nB"}}},
                    6,
                    "\"General, Package: Prefix\" holds a line break"}),
    [](const auto& test) { return test.param.name; });

TEST_F(KrvctlTest, ReadIntoAFolderThatCannotTakeTheFileSaysSo) {
  const Finished run = Simulated({"read", "-o", Path("missing/out.map")});
  EXPECT_EQ(run.status, 6);
  EXPECT_THAT(run.err, HasSubstr("The settings were not saved to " + Path("missing/out.map")));
}

TEST_F(KrvctlTest, ReadWithADashWritesToStandardOutput) {
  WriteState({{"readers", {ConfiguredReader()}}});
  const Finished run = Simulated({"read", "-o", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Simulated({"read"}).out);
  EXPECT_THAT(FolderEntries(), ElementsAre("config", "state.json"));
}

struct NotAFile {
  std::string name;
  std::string message;
};

void PrintTo(const NotAFile& c, std::ostream* os) {
  *os << c.name;
}

class ReadOntoWhatIsNotAFileTest : public KrvctlTest,
                                   public ::testing::WithParamInterface<NotAFile> {};

// A pipe, a device (reached through a link) and a folder stay what they are: as root,
// `read -o /dev/null` once replaced the system's /dev/null with a plain file. FIFOs and the
// device nodes are Linux's; on Windows the folder is the case there is.
TEST_P(ReadOntoWhatIsNotAFileTest, IsRefusedAndLeftAsItWas) {
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", Path("null"));
#endif
  std::filesystem::create_directory(Path("folder"));
  const Finished run = Simulated({"read", "-o", Path(GetParam().name)});
  EXPECT_EQ(run.status, 6);
  EXPECT_THAT(run.err, HasSubstr("The settings were not saved to " + Path(GetParam().name) + ": " +
                                 GetParam().message));
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::symlink_status(Path("pipe")).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("null")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  // The state file is made by this command, beside the lock that guards it.
  EXPECT_THAT(FolderEntries(),
              ElementsAre(".state.json.lock", "config", "folder", "null", "pipe", "state.json"));
#else
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
  EXPECT_THAT(FolderEntries(), ElementsAre(".state.json.lock", "config", "folder", "state.json"));
#endif
}

const NotAFile kNotAFile[] = {
#ifndef _WIN32
    {"pipe", "it is not an ordinary file"},
    {"null", "it is not an ordinary file"},
#endif
    {"folder", "it is a folder"}};

INSTANTIATE_TEST_SUITE_P(Targets, ReadOntoWhatIsNotAFileTest, ::testing::ValuesIn(kNotAFile),
                         [](const auto& test) { return test.param.name; });

// File modes, links and other users are Linux's: these stay Linux-only.
#ifndef _WIN32

TEST_F(KrvctlTest, ReadThroughALinkReplacesTheFileItNamesAndKeepsItsPermissions) {
  WriteState({{"readers", {ConfiguredReader()}}});
  std::filesystem::create_directory(Path("maps"));
  WriteFile("maps/station.map", "old");
  ASSERT_EQ(::chmod(Path("maps/station.map").c_str(), 0640), 0);
  std::filesystem::create_symlink("maps/station.map", Path("current.map"));
  const Finished run = Simulated({"read", "-o", Path("current.map")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(Path("current.map")));
  EXPECT_EQ(ReadFile("maps/station.map"), Simulated({"read"}).out);
  struct stat status {};
  ASSERT_EQ(::stat(Path("maps/station.map").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Permissions count for an ordinary user only, so these run krvctl as one.
class ReadAsAnOrdinaryUserTest : public KrvctlTest {
 protected:
  void SetUp() override {
    KrvctlTest::SetUp();
    WriteState({{"readers", {ConfiguredReader()}}});
    ASSERT_EQ(::chmod(Path("state.json").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(Path("").c_str(), 0777), 0);
  }
  Finished ReadAs(const std::string& file) const {
    RunOptions options;
    options.asOrdinaryUser = true;
    return Simulated({"read", "-o", Path(file)}, options);
  }
};

TEST_F(ReadAsAnOrdinaryUserTest, AReadOnlyFileIsRefused) {
  WriteFile("locked.map", "the operator's file");
  ASSERT_EQ(::chmod(Path("locked.map").c_str(), 0444), 0);
  const Finished run = ReadAs("locked.map");
  EXPECT_EQ(run.status, 6);
  EXPECT_THAT(run.err, HasSubstr("not saved to " + Path("locked.map") + ": it is read-only"));
  EXPECT_EQ(ReadFile("locked.map"), "the operator's file");
  EXPECT_THAT(FolderEntries(), ElementsAre("config", "locked.map", "state.json"));
}

// In a folder with the sticky bit (as /tmp) only a file's owner may rename over it, so the new
// file is written and then cannot take the old one's place: it must not be left behind.
TEST_F(ReadAsAnOrdinaryUserTest, WhenTheRenameFailsNoTemporaryFileIsLeft) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs a file of another user, which only root can make";
  ASSERT_EQ(::chmod(Path("").c_str(), 01777), 0);
  WriteFile("shared.map", "the operator's file");
  ASSERT_EQ(::chmod(Path("shared.map").c_str(), 0666), 0);
  const Finished run = ReadAs("shared.map");
  EXPECT_EQ(run.status, 6);
  EXPECT_THAT(run.err, HasSubstr("not saved to " + Path("shared.map") +
                                 ": the file cannot be "
                                 "replaced"));
  EXPECT_EQ(ReadFile("shared.map"), "the operator's file");
  EXPECT_THAT(FolderEntries(), ElementsAre("config", "shared.map", "state.json"));
}
#endif

// A record the window's Restore refuses to show is not turned into a settings file either.
TEST_F(KrvctlTest, ReadOfAnOutOfRangeListValueFailsAndWritesNothing) {
  WriteState({{"readers", {{{"record", RecordHex({{0, 1}, {1, 7}})}}}}});
  const Finished run = Simulated({"read", "-o", Path("out.map")});
  EXPECT_EQ(run.status, 5);
  EXPECT_THAT(run.err, HasSubstr("holds TK2M = 7, which is no choice of \"General, Decode Mode: "
                                 "Track 2\""));
  EXPECT_FALSE(std::filesystem::exists(Path("out.map")));
}

}  // namespace
}  // namespace krv::ctl::test
