// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ShippedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace krv {
namespace {

#ifdef _WIN32
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

// Expects exactly one separator between folder and name, so a folder that already ends in one
// can't go through here; that case spells out its path instead.
std::string In(const std::string& folder) {
  return folder + kSep + std::string(kDefaultSettingFileName);
}

TEST(DefaultSettingFileTest, CandidatesGoFromTheProgramFolderToTheUsersToTheSystems) {
  struct Case {
    const char* what;
    ShippedFileFolders folders;
    std::vector<std::string> expected;
  };
  // In the duplicate case, "user" and "prog" already hold places from the earlier groups, so the
  // last list adds only its first "data". The "/" case is written literally, so on Windows a
  // forward slash must count as a separator too.
  const std::vector<Case> cases = {
      {"every kind, in order",
       {"prog", {"user"}, {"prefix", "data1", "data2"}},
       {In("prog"), In("user"), In("prefix"), In("data1"), In("data2")}},
      {"empty folders are skipped (no current folder by accident)",
       {"", {"", "user"}, {""}},
       {In("user")}},
      {"a folder named twice keeps its first place",
       {"prog", {"user"}, {"data", "user", "prog", "data"}},
       {In("prog"), In("user"), In("data")}},
      {"a folder given with its separator gets no second one",
       {"prog" + kSep, {}, {"/"}},
       {In("prog"), "/" + std::string(kDefaultSettingFileName)}},
      {"nothing but the program folder", {"prog", {}, {}}, {In("prog")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultSettingFileCandidates(c.folders), c.expected) << c.what;
  }
}

TEST(DefaultSettingFileTest, TheFirstCandidateThatExistsIsTheOne) {
  const std::vector<std::string> candidates = {"a", "b", "c"};
  // The returned lambda copies the set, because the parameter is gone by the time the lookup calls
  // it.
  const auto existing = [](std::set<std::string> files) {
    return [files](const std::string& path) { return files.count(path) > 0; };
  };
  // "a" is missing, so the lookup moves on to "b" and stops before "c".
  EXPECT_EQ(FirstExistingFile(candidates, existing({"b", "c"})), "b");
  EXPECT_EQ(FirstExistingFile(candidates, existing({"a", "c"})), "a");
  EXPECT_EQ(FirstExistingFile(candidates, existing({})), std::nullopt);
  EXPECT_EQ(FirstExistingFile({}, existing({"a"})), std::nullopt);
}

// On disk: a folder that happens to carry the file's name is passed over for a real file further
// down the list.
TEST(DefaultSettingFileTest, OnDiskAFolderOfThatNameIsNoSettingsFile) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "krv-default-setting-file";
  fs::remove_all(root);
  fs::create_directories(root / "prog" / std::string(kDefaultSettingFileName));
  // Stays empty, so the second candidate doesn't exist at all, unlike the first, which exists as a
  // folder.
  fs::create_directories(root / "user");
  fs::create_directories(root / "data");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // lookup.
  std::ofstream(root / "data" / std::string(kDefaultSettingFileName)) << "PP:\r\n";
  const std::vector<std::string> candidates = DefaultSettingFileCandidates(
      {(root / "prog").string(), {(root / "user").string()}, {(root / "data").string()}});
  // Index 2 is the "data" path: three distinct, non-empty folders give three candidates in order.
  EXPECT_EQ(FirstExistingFile(candidates), candidates[2]);
  fs::remove_all(root);
}

}  // namespace
}  // namespace krv
