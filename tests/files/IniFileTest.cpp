// The per-user store and the administrator's file as both programs read them without Qt, for what
// only a hand-edited or damaged file holds.
#include "files/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "files/FileBytes.h"

namespace krv {
namespace {

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

StoredText ValueIn(const std::string& file, std::string_view key) {
  return IniValue(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                  "KeyCode", key);
}

// Found by fuzzing: the section's name was kept as a view into the joined line, which was gone
// by the time the next key was compared with it (the sanitizer build reports the read).
TEST(IniValue, ASectionLineContinuedAfterABackslashNamesItsSection) {
  const std::string file = "[KeyCode]" + std::string(40, 'x') + "\\\n" + std::string(40, 'y') +
                           "\nJIS2PWD=abc\n[Other]\\\n\nFile=f\n";
  EXPECT_EQ(ValueIn(file, "JIS2PWD").text, "abc");
  EXPECT_EQ(ValueIn(file, "File").text, std::nullopt);
}

// Found by fuzzing: each continuation appended the whole line joined so far once more, so a
// value over n lines grew as 2^n (a few dozen lines took gigabytes) and came out wrong.
TEST(IniValue, AValueContinuedOverManyLinesIsJoinedOnce) {
  EXPECT_EQ(ValueIn("[KeyCode]\nFile=a\\\n  b\\\nc\n", "File").text, "abc");
  std::string file = "[KeyCode]\nFile=";
  for (int i = 0; i < 10; ++i) file += "x\\\n";
  file += "y\n";
  EXPECT_EQ(ValueIn(file, "File").text, std::string(10, 'x') + "y");
}

// An editor may put a byte-order mark before the first section, which Qt skips; read as part of
// the section's name it hid the stored password, and the default one opened the lock.
TEST(IniValue, SkipsAByteOrderMarkBeforeTheFirstSection) {
  const StoredText value = ValueIn("\xEF\xBB\xBF[KeyCode]\r\nJIS2PWD=abc\r\n", "JIS2PWD");
  EXPECT_EQ(value.text, "abc");
  EXPECT_EQ(value.problem, "");
}

TEST(IniValue, ASectionNameWithoutItsBracketIsNoStore) {
  const StoredText value = ValueIn("[Other]\nx=1\n[KeyCode\nJIS2PWD=abc\n", "JIS2PWD");
  EXPECT_EQ(value.text, std::nullopt);
  EXPECT_TRUE(Holds(value.problem, "line 3")) << value.problem;
}

class IniFileValueTest : public ::testing::Test {
 public:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("krv-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path() const { return (folder_ / "USB.ini").string(); }
  void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
  std::filesystem::path folder_;
};

TEST_F(IniFileValueTest, AMissingFileHoldsNothingAndIsNoProblem) {
  const StoredText value = IniFileValue(Path(), "KeyCode", "JIS2PWD");
  EXPECT_EQ(value.text, std::nullopt);
  EXPECT_EQ(value.problem, "");
}

// Symbolic links need a privilege on Windows that a test run does not have.
#ifndef _WIN32
TEST_F(IniFileValueTest, ReadsAValueThroughASymbolicLink) {
  Write("[KeyCode]\nJIS2PWD=abc\n");
  const std::filesystem::path link = folder_ / "link.ini";
  std::filesystem::create_symlink(Path(), link);
  EXPECT_EQ(IniFileValue(link.string(), "KeyCode", "JIS2PWD").text, "abc");
}
#endif

// A store that exists but cannot be read holds no value, and says which file and why: taken for
// "nothing stored", it let the default password open a lock with a password of its own.
TEST_F(IniFileValueTest, AFileThatCannotBeReadIsAProblemNotAnEmptyStore) {
  const struct {
    const char* name;
    std::function<void(const IniFileValueTest&)> make;
    const char* why;
  } cases[] = {
      {"folder", [](const auto& t) { std::filesystem::create_directory(t.Path()); }, "folder"},
      {"larger than any store",
       [](const auto& t) {
         t.Write("[KeyCode]\nJIS2PWD=abc\n[Padding]\nx=" + std::string(kMaxReadFileBytes, 'x'));
       },
       "larger than"},
      {"unclosed section", [](const auto& t) { t.Write("[KeyCode\nJIS2PWD=abc\n"); }, "line 1"},
#ifndef _WIN32
      {"named pipe", [](const auto& t) { ::mkfifo(t.Path().c_str(), 0600); },
       "not an ordinary file"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Path());
    c.make(*this);
    const StoredText value = IniFileValue(Path(), "KeyCode", "JIS2PWD");
    EXPECT_EQ(value.text, std::nullopt);
    EXPECT_TRUE(Holds(value.problem, Path()) && Holds(value.problem, c.why)) << value.problem;
  }
}

}  // namespace
}  // namespace krv
