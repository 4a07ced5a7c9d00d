// SPDX-License-Identifier: GPL-3.0-or-later
// Stores as the window wrote them with Qt's settings class, before the store moved into the core:
// the operator's layout file and JIS2 password in them must read back exactly, and the core must
// write them as Qt did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/FileBytes.h"
#include "files/UserStore.h"

namespace krv {
namespace {

struct WrittenStore {
  const char* file;
  const char* layoutFile;
  const char* scrambledPassword;
};

// What the window was given to store; the files hold it as Qt quoted and escaped it.
const WrittenStore kWrittenStores[] = {
    {"spaces-commas-quotes.ini", "/home/op/my layouts/germany, \"de\"; v2=final.key",
     "191,15,85,132,76,126,123,138,120,128,"},
    {"windows-path.ini", "C:\\Program Files\\KRV\\Layouts\\germany.key",
     "285,20,76,74,81,70,77,75,82,80,"},
    {"leading-at-and-tab.ini", "@layouts\tfrance .key", "189,10,124,35,38,22,41,13,29,25,"},
    {"non-ascii.ini",
     "/home/jos\xC3\xA9/K\xC3\xA4se \xE6\x97\xA5\xE6\x9C\xAC/\xC3\xA9t\xC3\xA9.key",
     "259,23,254,132,253,20,40,10,25,31,"},
    {"blanks-and-controls.ini",
     "  padded \\ path\x01"
     "1\x7F ",
     "323,22,144,49,131,19,33,9,38,40,"},
};

std::string FixturePath(const char* file) {
  return std::string(KRV_WRITTEN_STORES) + "/" + file;
}

TEST(WindowWrittenStores, ReadBackExactly) {
  for (const WrittenStore& written : kWrittenStores) {
    SCOPED_TRACE(written.file);
    const UserStore store(FixturePath(written.file));
    const StoredText layout = store.Read("KeyCode", "File");
    const StoredText password = store.Read("KeyCode", "JIS2PWD");
    EXPECT_EQ(layout.problem, "");
    EXPECT_EQ(layout.text, written.layoutFile);
    EXPECT_EQ(password.problem, "");
    EXPECT_EQ(password.text, written.scrambledPassword);
  }
}

// Storing the same values again changes no byte: the core quotes and escapes each value as Qt
// did, and leaves the rest of the file (another section, the empty line before it) as it was.
TEST(WindowWrittenStores, StoringTheSameValuesChangesNoByte) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("krv-written-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  for (const WrittenStore& written : kWrittenStores) {
    SCOPED_TRACE(written.file);
    const std::string copy = (folder / written.file).string();
    const std::optional<std::vector<std::uint8_t>> original =
        ReadFileBytes(FixturePath(written.file));
    ASSERT_TRUE(original);
    std::string error;
    ASSERT_TRUE(ReplaceFileBytes(copy, *original, error)) << error;
    UserStore store(copy);
    ASSERT_TRUE(store.Write("KeyCode", "JIS2PWD", written.scrambledPassword, error)) << error;
    ASSERT_TRUE(store.Write("KeyCode", "File", written.layoutFile, error)) << error;
    EXPECT_EQ(ReadFileBytes(copy), original);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace krv
