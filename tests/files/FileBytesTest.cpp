#include <gtest/gtest.h>

#include <filesystem>

#include "files/FileBytes.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace krv
