// SPDX-License-Identifier: GPL-3.0-or-later
// set-read-mode with the shipped passwords: the same rules as the window's password dialog.
#include <filesystem>
#include <functional>

#include "jis2lock/PasswordScrambling.h"
#include "tests/jis2lock/KnownPasswords.h"
#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

namespace fs = std::filesystem;
using krv::test::ShippedDefaultPassword;
using ::testing::HasSubstr;

constexpr const char* kPassword = "Op3rator";

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class ShippedPasswordTest : public KrvctlTest {
 protected:
  Finished Lock(const std::string& typed) const {
    RunOptions options;
    options.input = typed + "\n";
    return Simulated({"set-read-mode", "lock", "--password-stdin"}, options);
  }
  int SetLock(const std::string& typed) const { return Lock(typed).status; }
};

TEST_F(ShippedPasswordTest, WithNothingStoredTheDefaultPasswordOpensTheLock) {
  EXPECT_EQ(SetLock(krv::test::ShippedDefaultPassword()), 0);
  EXPECT_EQ(Strings(Reader())[13], "\x01");
}

TEST_F(ShippedPasswordTest, TheMasterPasswordOpensTheLockInAnyLetterCase) {
  StoreInWindow("JIS2PWD", "151,19,91,128,71,129,125,139,129,127,");
  EXPECT_EQ(SetLock(Upper(krv::test::ShippedMasterPassword())), 0);
  // A stored password replaces the default one.
  EXPECT_EQ(SetLock(krv::test::ShippedDefaultPassword()), 7);
}

// A store that exists but cannot be read is no empty store: the shipped default password opened
// the lock in its place, and the operator's own was refused. Windows keeps the store in the
// registry; its unusable values are checked in WindowsStoreTest.
#ifndef _WIN32
TEST_F(ShippedPasswordTest, AStoreThatCannotBeReadTakesNoPassword) {
  const std::string operators = "[KeyCode]\nJIS2PWD=\"" + EncodePassword(kPassword) + "\"\n";
  const struct {
    const char* name;
    std::function<void()> make;
    const char* why;
  } cases[] = {
      {"folder",
       [&] {
         fs::remove(Path("config/USB.ini"));
         fs::create_directory(Path("config/USB.ini"));
       },
       "it is a folder"},
      {"padded past 1 MiB",
       [&] {
         WriteFile("config/USB.ini", operators + "[Padding]\nx=" + std::string(1 << 20, 'x'));
       },
       "it is larger than"},
      {"unclosed section", [&] { WriteFile("config/USB.ini", "[KeyCode\n" + operators); },
       "line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("config/USB.ini"));
    c.make();
    for (const std::string& typed : {ShippedDefaultPassword(), std::string(kPassword)}) {
      const Finished run = Lock(typed);
      EXPECT_EQ(run.status, 9);
      EXPECT_THAT(run.err, HasSubstr("The JIS2 password could not be checked: The file " +
                                     Path("config/USB.ini") + " cannot be read: " + c.why));
      EXPECT_EQ(Strings(Reader())[13], "");
    }
  }
}

// Qt skips an editor's byte-order mark, and so does the command line: the operator's password is
// the one in force.
TEST_F(ShippedPasswordTest, AByteOrderMarkKeepsTheOperatorsPassword) {
  WriteFile("config/USB.ini",
            "\xEF\xBB\xBF[KeyCode]\r\nJIS2PWD=\"" + EncodePassword(kPassword) + "\"\r\n");
  EXPECT_EQ(SetLock(ShippedDefaultPassword()), 7);
  EXPECT_EQ(Strings(Reader())[13], "");
  EXPECT_EQ(SetLock(kPassword), 0);
  EXPECT_EQ(Strings(Reader())[13], "\x01");
}

// A stored password in a form that is no single text (copied by hand without its quotes, so it
// reads as a list, or marked as one of Qt's own types) is a password that cannot be decoded, not
// "nothing stored": the shipped default password opened the lock, and the operator's own was
// refused. Only the master password opens it.
TEST_F(ShippedPasswordTest, AStoredPasswordThatIsNoTextLeavesOnlyTheMasterPassword) {
  const std::string scrambled = EncodePassword(kPassword);
  for (const std::string& value : {scrambled, "@ByteArray(" + scrambled + ")", "@" + scrambled}) {
    SCOPED_TRACE(value);
    WriteFile("config/USB.ini", "[KeyCode]\nJIS2PWD=" + value + "\n");
    for (const std::string& typed : {ShippedDefaultPassword(), std::string(kPassword)}) {
      const Finished run = Lock(typed);
      EXPECT_EQ(run.status, 7);
      EXPECT_THAT(run.err, HasSubstr("cannot be read back, so only the master password opens"));
      EXPECT_EQ(Strings(Reader())[13], "");
    }
    EXPECT_EQ(SetLock(Upper(krv::test::ShippedMasterPassword())), 0);
    EXPECT_EQ(Strings(Reader())[13], "\x01");
    WriteState({{"readers", {Json::object()}}});
  }
}

#endif

}  // namespace
}  // namespace krv::ctl::test
