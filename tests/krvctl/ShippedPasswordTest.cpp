// set-read-mode with the shipped passwords: the same rules as the window's password dialog.
#include "tests/jis2lock/KnownPasswords.h"
#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class ShippedPasswordTest : public KrvctlTest {
 protected:
  int SetLock(const std::string& typed) const {
    RunOptions options;
    options.input = typed + "\n";
    return Simulated({"set-read-mode", "lock", "--password-stdin"}, options).status;
  }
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

}  // namespace
}  // namespace krv::ctl::test
