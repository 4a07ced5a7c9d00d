// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "files/FileBytes.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

class FileBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("krv-files-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string At(const char* name) const { return (folder / name).string(); }
  void Put(const char* name, const std::string& text) const {
    std::ofstream(folder / name, std::ios::binary) << text;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
};

TEST_F(FileBytesTest, ReplacesAFileWholeAndLeavesNoTemporaryBehind) {
  std::string error;
  const std::vector<std::uint8_t> first = {'a', 0, 0xFF};
  const std::vector<std::uint8_t> second = {'b'};
  ASSERT_TRUE(ReplaceFileBytes(At("x.map"), first, error)) << error;
  EXPECT_EQ(ReadFileBytes(At("x.map")), first);
  ASSERT_TRUE(ReplaceFileBytes(At("x.map"), second, error)) << error;
  EXPECT_EQ(ReadFileBytes(At("x.map")), second);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_TRUE(OrdinaryFileExists(At("x.map")));
  EXPECT_FALSE(OrdinaryFileExists(folder.string())) << "a folder is no ordinary file";
}

TEST_F(FileBytesTest, AFailedWriteChangesNothingAndSaysWhy) {
  std::string error;
  const std::vector<std::uint8_t> bytes = {'z'};
  EXPECT_FALSE(ReplaceFileBytes(At("missing-folder/x.map"), bytes, error));
  EXPECT_FALSE(error.empty());
  fs::create_directories(folder / "taken.map");
  error.clear();
  EXPECT_FALSE(ReplaceFileBytes(At("taken.map"), bytes, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(folder / "taken.map"));
  EXPECT_EQ(ReadFileBytes(At("absent.map")), std::nullopt);
}

// A rename that fails (a full disk, a file in use) must take the half-done temporary file with
// it: the folder holds the old file, whole, and nothing else.
TEST_F(FileBytesTest, AFailedRenameLeavesTheOldFileAndNoTemporary) {
  Put("x.map", "old");
  std::string error;
  const Bytes bytes = {'n', 'e', 'w'};
  EXPECT_FALSE(detail::ReplaceFileBytes(At("x.map"), bytes, error, [](const char*, const char*) {
    errno = EIO;
    return -1;
  }));
  EXPECT_NE(error.find("cannot be replaced"), std::string::npos) << error;
  EXPECT_EQ(Entries(), std::vector<std::string>{"x.map"});
  EXPECT_EQ(ReadFileBytes(At("x.map")), (Bytes{'o', 'l', 'd'}));
}

// Asked before long work that ends in a replacement: the answer is the replacement's own, and
// asking leaves the folder as it was.
TEST_F(FileBytesTest, CanReplaceFileAnswersAsTheReplacementWould) {
  Put("x.map", "old");
  fs::create_directory(folder / "dir");
  struct Case {
    std::string path;
    std::string why;  // empty when the file can be replaced
  };
  const Case cases[] = {
      {At("x.map"), ""},
      {At("absent.map"), ""},
      {At("missing/x.map"), "cannot be created there"},
      {At("x.map/y.map"), "cannot be created there"},
      {At("dir"), "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(CanReplaceFile(c.path, error), c.why.empty());
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dir", "x.map"}));
  EXPECT_EQ(ReadFileBytes(At("x.map")), (Bytes{'o', 'l', 'd'}));
}

TEST_F(FileBytesTest, ReadingSaysWhyAndNeverThrows) {
  Put("ten", "0123456789");
  struct Case {
    std::string path;
    std::size_t maxBytes;
    std::string why;  // empty when the read succeeds
  };
  const Case cases[] = {
      {At("ten"), 10, ""},
      {At("ten"), 9, "larger than"},
      {At("absent"), kMaxReadFileBytes, "does not exist"},
      {folder.string(), kMaxReadFileBytes, "is a folder"},
#ifndef _WIN32
      // Opens, then fails on the first read.
      {"/proc/self/mem", kMaxReadFileBytes, "reading it failed"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " max " + std::to_string(c.maxBytes));
    std::string error;
    const auto bytes = ReadFileBytes(c.path, error, c.maxBytes);
    EXPECT_EQ(bytes.has_value(), c.why.empty());
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST_F(FileBytesTest, TheDefaultLimitRefusesAFileOfMoreThanOneMebibyte) {
  Put("huge.map", std::string(kMaxReadFileBytes + 1, 'x'));
  Put("largest.map", std::string(kMaxReadFileBytes, 'x'));
  EXPECT_EQ(ReadFileBytes(At("huge.map")), std::nullopt);
  EXPECT_EQ(ReadFileBytes(At("largest.map"))->size(), kMaxReadFileBytes);
}

#ifndef _WIN32

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

// What is at the path is kept as it is: a pipe, a device reached through a link and a folder are
// not turned into plain files.
TEST_F(FileBytesTest, RefusesWhatIsNotAnOrdinaryFile) {
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", folder / "null-link");
  fs::create_directory(folder / "dir");
  const Bytes bytes = {'x'};
  for (const char* name : {"pipe", "null-link", "dir"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(ReplaceFileBytes(At(name), bytes, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(S_ISFIFO(ModeOf(folder / "pipe")));
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "null-link")));
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dir", "null-link", "pipe"}));
}

// A named pipe where a file is expected: one nobody writes to reads as empty instead of holding
// the program at the open for ever; one with a writer is read whole, as `<(command)` is.
TEST_F(FileBytesTest, ReadsANamedPipeWithoutWaitingForAWriter) {
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
  auto unwritten = std::async(std::launch::async, [this] { return ReadFileBytes(At("pipe")); });
  if (unwritten.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the stuck read go before failing, so that the test program can end.
    std::ofstream(folder / "pipe") << "";
    FAIL() << "reading a pipe nobody writes to waited for a writer";
  }
  EXPECT_EQ(unwritten.get(), Bytes{});

  // A writer that is there but has not written yet: the read waits for its text and its end.
  // The test holds a reading end of its own, so the writer never finds the pipe without one.
  const int keepOpen = ::open(At("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(keepOpen, 0);
  const int writer = ::open(At("pipe").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  auto written = std::async(std::launch::async, [this] { return ReadFileBytes(At("pipe")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(::write(writer, "abc", 3), 3);
  ::close(writer);
  EXPECT_EQ(written.get(), (Bytes{'a', 'b', 'c'}));
  ::close(keepOpen);
}

TEST_F(FileBytesTest, FollowsSymbolicLinksAndReplacesTheFileTheyName) {
  fs::create_directory(folder / "real");
  Put("real/x.map", "old");
  fs::create_symlink("real/x.map", folder / "first");
  fs::create_symlink(folder / "first", folder / "second");
  std::string error;
  const Bytes bytes = {'n', 'e', 'w'};
  ASSERT_TRUE(ReplaceFileBytes(At("second"), bytes, error)) << error;
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "first")));
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "second")));
  EXPECT_EQ(ReadFileBytes(At("real/x.map")), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), fs::directory_iterator()), 1);
}

TEST_F(FileBytesTest, KeepsTheFilesPermissions) {
  const Bytes bytes = {'n'};
  for (const mode_t mode : {0600, 0664, 0640, 0700}) {
    SCOPED_TRACE(mode);
    Put("x.map", "old");
    ASSERT_EQ(::chmod(At("x.map").c_str(), mode), 0);
    std::string error;
    ASSERT_TRUE(ReplaceFileBytes(At("x.map"), bytes, error)) << error;
    EXPECT_EQ(ModeOf(folder / "x.map") & 07777, mode);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  std::string error;
  ASSERT_TRUE(ReplaceFileBytes(At("new.map"), bytes, error)) << error;
  EXPECT_EQ(ModeOf(folder / "new.map") & 07777, 0666 & ~mask) << "a new file as the umask allows";
}

// A file holding a secret is its owner's alone whatever it was before, and a new one from the
// moment it exists, whatever the umask would allow.
TEST_F(FileBytesTest, OwnerOnlyLeavesTheFileToItsOwnerAlone) {
  const Bytes bytes = {'n'};
  for (const mode_t mode : {0644, 0666, 0600}) {
    SCOPED_TRACE(mode);
    Put("x.map", "old");
    ASSERT_EQ(::chmod(At("x.map").c_str(), mode), 0);
    std::string error;
    ASSERT_TRUE(ReplaceFileBytes(At("x.map"), bytes, error, FileAccess::OwnerOnly)) << error;
    EXPECT_EQ(ModeOf(folder / "x.map") & 07777, 0600u);
    EXPECT_EQ(ReadFileBytes(At("x.map")), bytes);
  }
  const mode_t mask = ::umask(0);
  std::string error;
  const bool replaced = ReplaceFileBytes(At("new.map"), bytes, error, FileAccess::OwnerOnly);
  ::umask(mask);
  ASSERT_TRUE(replaced) << error;
  EXPECT_EQ(ModeOf(folder / "new.map") & 07777, 0600u);
}

// The rename needs only the folder's permission, so a file the user may not write is checked on
// its own. Run as an ordinary user (root may write anything).
TEST_F(FileBytesTest, RefusesAFileTheUserMayNotWrite) {
  Put("locked.map", "old");
  ASSERT_EQ(::chmod(At("locked.map").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(3);
    std::string error;
    const Bytes bytes = {'n'};
    const bool replaced = ReplaceFileBytes(At("locked.map"), bytes, error);
    ::_exit(replaced ? 1 : (error.find("read-only") != std::string::npos ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: refused without saying why";
  EXPECT_EQ(ReadFileBytes(At("locked.map")), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Entries(), std::vector<std::string>{"locked.map"});
}

#endif

}  // namespace
}  // namespace krv
