// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user store that the window and krvctl both read and write, kept in an INI file.
#include "files/UserStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "files/FileBytes.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class UserStoreTest : public ::testing::Test {
 public:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("krv-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name = "USB.ini") const { return (folder_ / name).string(); }
  void WriteFile(const std::string& bytes) const {
    std::ofstream(Path(), std::ios::binary) << bytes;
  }
  std::string FileBytes() const {
    std::ifstream in(Path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  fs::path folder_;
};

// How Qt ends the lines of a file it writes on this system, which a new store does too.
#ifdef _WIN32
const std::string kLineEnd = "\r\n";
#else
const std::string kLineEnd = "\n";
#endif

TEST_F(UserStoreTest, HoldsNothingUntilAValueIsWritten) {
  UserStore store(Path());
  const StoredText before = store.Read("KeyCode", "File");
  EXPECT_EQ(before.text, std::nullopt);
  EXPECT_EQ(before.problem, "");
  ASSERT_TRUE(store.Write("KeyCode", "File", "/home/op/french.key"));
  EXPECT_EQ(store.Read("KeyCode", "File").text, "/home/op/french.key");
}

TEST_F(UserStoreTest, ValuesOutliveTheStoreAndKeepTheirKeysApart) {
  const std::string windowsPath = "C:\\Program Files\\KRV\\germany.key";
  {
    UserStore store(Path());
    ASSERT_TRUE(store.Write("KeyCode", "File", windowsPath));
    ASSERT_TRUE(store.Write("KeyCode", "JIS2PWD", "x=;[ 1"));
  }
  const UserStore reopened(Path());
  EXPECT_EQ(reopened.Read("KeyCode", "File").text, windowsPath);
  EXPECT_EQ(reopened.Read("KeyCode", "JIS2PWD").text, "x=;[ 1");
  EXPECT_EQ(reopened.Read("Other", "File").text, std::nullopt);
}

TEST_F(UserStoreTest, KeepsASectionPerSectionName) {
  ASSERT_TRUE(UserStore(Path()).Write("KeyCode", "File", "a.key"));
  EXPECT_EQ(FileBytes(), "[KeyCode]" + kLineEnd + "File=a.key" + kLineEnd);
}

// Every value the window may store comes back exactly, however Qt's format has to quote or
// escape it, and writing one key leaves the others alone.
TEST_F(UserStoreTest, ReadsBackEveryValueItWrote) {
  const std::string values[] = {"/home/op/layouts/germany.key",
                                "C:\\Program Files\\KRV\\germany.key",
                                "/path with spaces/a,b;c=d.key",
                                " leading and trailing ",
                                "quote \" and \\ backslash",
                                "@at the start",
                                "@String(not Qt's string)",
                                "K\xC3\xA4se \xE6\x97\xA5.key",
                                "tab\there",
                                "line\r\nbreaks\n",
                                "\x01"
                                "1\x1f"
                                "f\x7f",
                                "151,19,91,128,71,129,125,139,129,127,",
                                ""};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    fs::remove(Path());
    UserStore store(Path());
    ASSERT_TRUE(store.Write("Other", "File", "not this one"));
    ASSERT_TRUE(store.Write("KeyCode", "File", value));
    EXPECT_EQ(store.Read("KeyCode", "File").text, value);
    EXPECT_EQ(store.Read("Other", "File").text, "not this one");
    EXPECT_EQ(store.Read("KeyCode", "JIS2PWD").text, std::nullopt);
  }
}

// A store that exists but cannot be read is neither taken for an empty one nor written over:
// whatever it holds that the programs could not read would be lost.
TEST_F(UserStoreTest, AStoreThatCannotBeReadIsNotWrittenOver) {
  const struct {
    const char* name;
    std::function<void(const UserStoreTest&)> make;
    const char* why;
  } cases[] = {
      {"folder", [](const auto& t) { fs::create_directory(t.Path()); }, "folder"},
      {"larger than any store",
       [](const auto& t) {
         t.WriteFile("[KeyCode]\nJIS2PWD=abc\n[Padding]\nx=" + std::string(kMaxReadFileBytes, 'x'));
       },
       "larger than"},
      {"unclosed section", [](const auto& t) { t.WriteFile("[KeyCode\nJIS2PWD=abc\n"); }, "line 1"},
#ifndef _WIN32
      {"named pipe", [](const auto& t) { ::mkfifo(t.Path().c_str(), 0600); },
       "not an ordinary file"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path());
    c.make(*this);
    const bool wasFile = fs::is_regular_file(Path());
    const std::string before = wasFile ? FileBytes() : "";
    UserStore store(Path());
    const StoredText read = store.Read("KeyCode", "JIS2PWD");
    EXPECT_EQ(read.text, std::nullopt);
    EXPECT_TRUE(Holds(read.problem, Path()) && Holds(read.problem, c.why)) << read.problem;
    std::string error;
    EXPECT_FALSE(store.Write("KeyCode", "JIS2PWD", "1,2,3", error));
    EXPECT_TRUE(Holds(error, Path()) && Holds(error, c.why)) << error;
    if (wasFile) {
      EXPECT_EQ(FileBytes(), before);
    }
  }
}

// Two programs saving at once (the window choosing a layout while krvctl or a second window
// changes the password) each read the store, changed one key and wrote it back whole: one undid
// the other, and both said the value was kept.
TEST_F(UserStoreTest, WritersAtTheSameTimeKeepEachOthersValues) {
  constexpr int kKeysEach = 60;
  const auto writeKeys = [this](const std::string& prefix) {
    UserStore store(Path());
    for (int k = 0; k < kKeysEach; ++k) {
      EXPECT_TRUE(store.Write("KeyCode", prefix + std::to_string(k), std::to_string(k)));
    }
  };
  std::thread first(writeKeys, "a");
  std::thread second(writeKeys, "b");
  first.join();
  second.join();
  UserStore store(Path());
  int kept = 0;
  for (const char* prefix : {"a", "b"}) {
    for (int k = 0; k < kKeysEach; ++k)
      kept += store.Read("KeyCode", prefix + std::to_string(k)).text == std::to_string(k);
  }
  EXPECT_EQ(kept, 2 * kKeysEach);
}

// Every program refuses a store past the size it reads; a write that would make one is refused
// with the file as it was, never kept as a store that no password can then be checked against.
TEST_F(UserStoreTest, AWriteThatWouldMakeTheStoreTooLargeToReadIsRefused) {
  const std::string head = "[KeyCode]\nJIS2PWD=abc\n[Padding]\nx=";
  WriteFile(head + std::string(kMaxReadFileBytes - head.size() - 1, 'x') + "\n");
  const std::string before = FileBytes();
  UserStore store(Path());
  ASSERT_EQ(store.Read("KeyCode", "JIS2PWD").text, "abc");
  std::string error;
  EXPECT_FALSE(store.Write("KeyCode", "File", "de.key", error));
  EXPECT_TRUE(Holds(error, Path()) && Holds(error, "1024 KiB")) << error;
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(store.Read("KeyCode", "JIS2PWD").text, "abc");
  EXPECT_TRUE(store.Write("KeyCode", "JIS2PWD", "ab", error)) << error;
}

#ifndef _WIN32
// The store holds the JIS2 password in a reversible form: the file is its owner's alone after
// every write, whatever it was before, and so is a folder created for it.
TEST_F(UserStoreTest, TheFileAndTheFolderItCreatesAreTheOwnersAlone) {
  const std::string folder = Path("made/for/store");
  const std::string path = folder + "/USB.ini";
  const auto mode = [](const std::string& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return status.st_mode & 07777;
  };
  UserStore store(path);
  ASSERT_TRUE(store.Write("KeyCode", "JIS2PWD", "1,2,3"));
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(Path("made")), 0700u);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(store.Write("KeyCode", "File", "a.key"));
  EXPECT_EQ(mode(path), 0600u) << "on every write";
}

// Puts the environment variables back as they were.
class EnvironmentKeeper {
 public:
  explicit EnvironmentKeeper(const char* name) : name_(name) {
    if (const char* value = std::getenv(name))
      saved_ = value;
  }
  ~EnvironmentKeeper() {
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvironmentKeeper(const EnvironmentKeeper&) = delete;
  EnvironmentKeeper& operator=(const EnvironmentKeeper&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Where the window's Qt kept the store, so that the values operators already have are found; a
// relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask (it would name another
// file in each folder the program starts in).
TEST(UserStoreFiles, AreWhereTheWindowKeptThem) {
  const EnvironmentKeeper home("HOME");
  const EnvironmentKeeper xdg("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/op", 1);
  const struct {
    const char* xdgConfigHome;  // null: not set
    const char* file;
  } cases[] = {
      {"/srv/conf", "/srv/conf/USB.ini"},
      {nullptr, "/home/op/.config/USB.ini"},
      {"", "/home/op/.config/USB.ini"},
      {"rel/conf", "/home/op/.config/USB.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdgConfigHome ? c.xdgConfigHome : "(not set)");
    if (c.xdgConfigHome)
      ::setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserStoreFile(), c.file);
    EXPECT_EQ(UserStore().Name(), c.file);
  }
  EXPECT_EQ(SystemStoreFile(), "/etc/xdg/USB.ini");
}

// A relative or empty HOME named a store in whichever folder the program started in, or at the
// root; it is ignored as a relative XDG_CONFIG_HOME is, and the account's home folder counts.
TEST(UserStoreFiles, ARelativeOrEmptyHomeIsIgnored) {
  const EnvironmentKeeper home("HOME");
  const EnvironmentKeeper xdg("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  const struct passwd* account = ::getpwuid(::geteuid());
  ASSERT_TRUE(account && account->pw_dir && account->pw_dir[0] == '/');
  const std::string expected = std::string(account->pw_dir) + "/.config/USB.ini";
  for (const char* value : {"rel", "", "./home", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(value ? value : "(not set)");
    if (value)
      ::setenv("HOME", value, 1);
    else
      ::unsetenv("HOME");
    EXPECT_EQ(UserStoreFile(), expected);
    EXPECT_EQ(UserStore().Name(), expected);
  }
}
#endif

}  // namespace
}  // namespace krv
