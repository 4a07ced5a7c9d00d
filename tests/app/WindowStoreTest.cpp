// The command line reads the per-user store that the window writes with Qt: every value the
// window can store must come back exactly, and both must look in the same files.
#include "tools/krvctl/WindowStore.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <cstdlib>
#include <filesystem>

#include "app/UserStore.h"

namespace krv::ctl {
namespace {

class WindowStoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
    // folder's real name is known only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "krvctl-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
};

TEST_P(WindowStoreTest, ReadsBackWhatTheWindowStored) {
  const std::string file = folder_ + "/USB.ini";
  {
    UserStore store(QString::fromStdString(file));
    store.Set(QStringLiteral("KeyCode"), QStringLiteral("File"),
              QString::fromStdString(GetParam()));
    // The same key in a second section: a reader that matched the key alone could return this
    // value instead.
    store.Set(QStringLiteral("Other"), QStringLiteral("File"), QStringLiteral("not this one"));
  }
  // Read after the store's scope has closed, so the value comes from what reached the disk.
  EXPECT_EQ(IniFileValue(file, "KeyCode", "File").text, GetParam());
  EXPECT_EQ(IniFileValue(file, "KeyCode", "JIS2PWD").text, std::nullopt);
}

// Each value strains the INI escaping in its own way: separators, outer spaces, quotes and
// backslashes, a tab, UTF-8 text, and a leading @, which QSettings itself uses to mark encoded
// values.
INSTANTIATE_TEST_SUITE_P(
    Values, WindowStoreTest,
    ::testing::Values("/home/op/layouts/germany.key", "C:\\Program Files\\KRV\\germany.key",
                      "/path with spaces/a,b;c=d.key", " leading and trailing ",
                      "quote \" and \\ backslash", "@at the start", "K\xC3\xA4se \xE6\x97\xA5.key",
                      "tab\there", "151,19,91,128,71,129,125,139,129,127,", ""));

TEST(WindowStoreFiles, AreTheFilesQtUses) {
  // The folder need not exist, as only file names are compared. The variable has to be set before
  // either side works out its path, and it stays set for the rest of the process.
  const std::string folder = (std::filesystem::temp_directory_path() / "krvctl-xdg").string();
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  EXPECT_EQ(UserStoreFile(),
            QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("USB"))
                .fileName()
                .toStdString());
  EXPECT_EQ(SystemStoreFile(),
            QSettings(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("USB"))
                .fileName()
                .toStdString());
}

}  // namespace
}  // namespace krv::ctl
