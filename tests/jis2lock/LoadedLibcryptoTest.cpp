// SPDX-License-Identifier: GPL-3.0-or-later
// The window loads libcrypto when a password is first checked. A library found first on the
// system that is not the real one must stop the check with a reason, never decide it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jis2lock/PasswordHash.h"
#include "jis2lock/Pbkdf2.h"
#include "jis2lock/ReadModeChange.h"
#include "tests/jis2lock/Jis2TestSupport.h"
#include "tests/settings/ReaderFixture.h"
#include "tests/support/ScriptedPrompter.h"

namespace krv::test {
namespace {

// Swaps the process's libcrypto for one unusable library after another and checks that hash
// matching and the read mode change both refuse, giving the reason the swap returned. The hash to
// match is made first, with the real library, and must match again once that library is back. The
// chosen library is state shared by the whole process, so TearDown loads the real one again even
// when a failed ASSERT leaves the test early.
class LoadedLibcryptoTest : public ReaderFixture {
 protected:
  void TearDown() override { EXPECT_EQ(detail::UseLibcrypto("libcrypto.so.3"), ""); }
};

TEST_F(LoadedLibcryptoTest, ALibraryThatCannotBeTrustedChecksNoPassword) {
  ASSERT_EQ(PasswordCryptoProblem(), "");
  const std::string readModeBefore = reader().strings[13];
  const std::vector<std::uint8_t> salt(kPasswordSaltBytes, 0x21);
  const std::string hash = MakePasswordHash("right", salt, kMinPasswordHashIterations).value();

  // The process id in the name keeps test programs running at the same time off each other's file.
  const std::filesystem::path text =
      std::filesystem::temp_directory_path() / ("krv-not-a-library-" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // loop tries to load it.
  std::ofstream(text) << "not a shared library\n";
  const struct {
    std::string library;
    std::string why;
  } cases[] = {
      {text.string(), "cannot be loaded"},
      {KRV_FAKE_LIBCRYPTO_MISSING_FUNCTION, "has no function PKCS5_PBKDF2_HMAC"},
      {KRV_FAKE_LIBCRYPTO_OLD_VERSION, "not 3.x"},
      {KRV_FAKE_LIBCRYPTO_WRONG_KEY, "wrong key"},
      // Its comparison says every two keys are equal: any password would have passed.
      {KRV_FAKE_LIBCRYPTO_ALWAYS_EQUAL, "comparison"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    const std::string problem = detail::UseLibcrypto(c.library.c_str());
    EXPECT_NE(problem.find(c.why), std::string::npos) << problem;
    EXPECT_EQ(PasswordCryptoProblem(), problem);
    EXPECT_FALSE(PasswordMatchesHash("wrong", hash));
    // The right password must fail too, which shows that the check was refused and not merely
    // answered no.
    EXPECT_FALSE(PasswordMatchesHash("right", hash));

    ScriptedPrompter prompter;
    MemoryPasswordEntry entry;
    const BuiltInPasswords builtIns = BuiltInPasswords::Shipped();
    ScriptedJis2Dialogs dialogs{prompter};
    dialogs.passwordScripts.push_back({{"right"}});
    // The scripted "right" stays unused: the change has to give up before it asks for a password,
    // with one message that contains the same problem text.
    EXPECT_EQ(ChangeReadMode(usb, {prompter, entry, builtIns, dialogs}, 1, "0000"), std::nullopt);
    EXPECT_EQ(dialogs.passwordDialogsShown, 0);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_NE(prompter.asked[0].text.find("cryptography library is unusable (" + problem + ")"),
              std::string::npos)
        << prompter.asked[0].text;
    EXPECT_EQ(reader().strings[13], readModeBefore) << "nothing sent";
  }
  std::filesystem::remove(text);

  EXPECT_EQ(detail::UseLibcrypto("libcrypto.so.3"), "");
  EXPECT_TRUE(PasswordMatchesHash("right", hash));
  EXPECT_FALSE(PasswordMatchesHash("wrong", hash));
}

}  // namespace
}  // namespace krv::test
