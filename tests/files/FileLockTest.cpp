// SPDX-License-Identifier: GPL-3.0-or-later
// The lock that programs sharing a state file take around each save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "files/FileBytes.h"
#include "files/FileLock.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Whether another open of the companion file could take the lock now, as another program would.
bool FreeToTake(const std::string& companion) {
  const int fd = ::open(companion.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << companion;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  EXPECT_TRUE(free || errno == EWOULDBLOCK);
  ::close(fd);
  return free;
}

// Each name of one file gives the same lock, and the lock outlives replacements of the file by
// rename: without both, two programs could read, change and write the file at once.
TEST(FileLockTest, OneLockForAFileWhateverItsNameAndItsReplacements) {
  const fs::path folder = fs::temp_directory_path() / "krv-file-lock";
  fs::remove_all(folder);
  fs::create_directories(folder / "real");
  std::ofstream(folder / "real" / "state.json") << "{}";
  fs::create_symlink("real/state.json", folder / "link.json");
  const std::string file = (folder / "real" / "state.json").string();
  const std::string link = (folder / "link.json").string();
  ASSERT_EQ(FileLock::CompanionPath(link), FileLock::CompanionPath(file));
  EXPECT_EQ(FileLock::CompanionPath(file), (folder / "real" / ".state.json.lock").string());

  std::string error;
  std::optional<FileLock> held = FileLock::Acquire(link, error);
  ASSERT_TRUE(held) << error;
  const std::vector<std::uint8_t> bytes = {'[', ']'};
  ASSERT_TRUE(ReplaceFileBytes(file, bytes, error)) << error;
  EXPECT_FALSE(FreeToTake(FileLock::CompanionPath(file)));
  held.reset();
  EXPECT_TRUE(FreeToTake(FileLock::CompanionPath(file)));
  fs::remove_all(folder);
}

// A named pipe where the lock file goes held the open, and the program with it, for ever; a
// folder or a device would lock nothing the other programs see. Each is refused at once.
TEST(FileLockTest, ALockFileThatIsNoOrdinaryFileIsRefusedWithoutWaiting) {
  const fs::path folder = fs::temp_directory_path() / "krv-file-lock-kinds";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string file = (folder / "state.json").string();
  const std::string companion = FileLock::CompanionPath(file);
  const struct {
    const char* name;
    std::function<void()> make;
    const char* why;
  } cases[] = {
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0); },
       " is not an ordinary file"},
      {"folder", [&] { fs::create_directory(companion); }, " cannot be opened (Is a directory)"},
      {"device", [&] { fs::create_symlink("/dev/null", companion); }, " is not an ordinary file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(companion);
    c.make();
    std::string error;
    EXPECT_FALSE(FileLock::Acquire(file, error));
    EXPECT_NE(error.find(companion + c.why), std::string::npos) << error;
  }
  fs::remove_all(folder);
}

// The system allows names of 255 bytes; the lock's and the temporary file's names add to the
// file's own, and a file of a long name could be neither locked nor replaced.
TEST(FileLockTest, FilesOfTheLongestNamesCanBeLockedAndReplaced) {
  const fs::path folder = fs::temp_directory_path() / "krv-file-lock-names";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string e = "\xC3\xA9";  // two bytes
  for (const std::string& name :
       {std::string(240, 'a'), std::string(kMaxFileNameBytes, 'a'),
        std::string(kMaxFileNameBytes - 5, 'a') + e + "b", std::string(60, 'x') + e + e + e}) {
    SCOPED_TRACE(name.size());
    const std::string file = (folder / name).string();
    std::string error;
    {
      std::optional<FileLock> held = FileLock::Acquire(file, error);
      ASSERT_TRUE(held) << error;
      const std::vector<std::uint8_t> bytes = {'{', '}'};
      EXPECT_TRUE(ReplaceFileBytes(file, bytes, error)) << error;
    }
    const std::string companion = fs::path(FileLock::CompanionPath(file)).filename().string();
    EXPECT_LE(companion.size(), kMaxFileNameBytes);
    EXPECT_TRUE(companion.starts_with(".") && companion.ends_with(".lock")) << companion;
  }
  // Two long names that differ only past what the companion keeps of them get two locks.
  const std::string common(250, 'c');
  EXPECT_NE(FileLock::CompanionPath((folder / (common + "1")).string()),
            FileLock::CompanionPath((folder / (common + "2")).string()));
  // Nothing but the files, their locks and no temporary copy is left.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
  fs::remove_all(folder);
}

// A name cut short to make room keeps whole characters, so that it is still UTF-8.
TEST(CompanionFileName, CutsAtACharactersEnd) {
  // The cut falls on the euro sign's last byte.
  const std::string name = std::string(230, 'a') + "\xE2\x82\xAC" + std::string(30, 'z');
  const std::string companion = CompanionFileName(name, ".", ".lock");
  EXPECT_LE(companion.size(), kMaxFileNameBytes);
  EXPECT_EQ(companion.find("\xE2"), std::string::npos) << "the euro sign would be cut in two";
  EXPECT_EQ(CompanionFileName("state.json", ".", ".lock"), ".state.json.lock");
}

}  // namespace
}  // namespace krv
