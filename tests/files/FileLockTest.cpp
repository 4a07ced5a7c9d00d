// SPDX-License-Identifier: GPL-3.0-or-later
// The lock that programs sharing a state file take around each save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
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

}  // namespace
}  // namespace krv
