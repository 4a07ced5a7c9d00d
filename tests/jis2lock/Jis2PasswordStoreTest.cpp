// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jis2lock/Jis2PasswordStore.h"
#include "tests/jis2lock/Jis2TestSupport.h"
#include "tests/support/ScriptedPrompter.h"

namespace krv::test {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class Jis2PasswordStoreTest : public ::testing::Test {
 protected:
  // A store loaded as the password dialog loads it.
  Jis2PasswordStore& Load() {
    store = std::make_unique<Jis2PasswordStore>(entry, builtIns, prompter);
    store->LoadCurrentPassword();
    return *store;
  }
  void StorePassword(const std::string& password) {
    entry.text = EncodePassword(password);
    ASSERT_FALSE(entry.text.empty());
  }
  std::vector<std::string> MessagesShown() const {
    std::vector<std::string> texts;
    for (const auto& asked : prompter.asked) {
      EXPECT_EQ(asked.caption, "USB");
      EXPECT_EQ(asked.buttons, MessageButtons::Ok);
      texts.push_back(asked.text);
    }
    return texts;
  }

  MemoryPasswordEntry entry;
  BuiltInPasswords builtIns = TestBuiltIns();
  ScriptedPrompter prompter;
  std::unique_ptr<Jis2PasswordStore> store;
};

TEST_F(Jis2PasswordStoreTest, WithNothingStoredTheDefaultPasswordIsCurrent) {
  Jis2PasswordStore& current = Load();
  EXPECT_EQ(current.CurrentSource(), Jis2PasswordStore::Source::Default);
  EXPECT_TRUE(current.AcceptsReadModePassword(kTestDefaultPassword));
}

TEST_F(Jis2PasswordStoreTest,
       TheReadModeDialogTakesTheCurrentPasswordExactlyAndTheMasterInAnyCase) {
  StorePassword("Pw12345x");
  const struct {
    std::string typed;
    bool accepted;
  } cases[] = {
      {"Pw12345x", true},
      {"pw12345x", false},
      {"Pw12345x9", false},  // nine characters, the first eight the password
      {"", false},
      {kTestDefaultPassword, false},  // a stored password replaces the default
      {kTestMasterPassword, true},
      {Upper(kTestMasterPassword), true},
      {"OpEnSeZ", true},
      {"opensez ", false},
  };
  Jis2PasswordStore& current = Load();
  ASSERT_EQ(current.CurrentSource(), Jis2PasswordStore::Source::Stored);
  for (const auto& c : cases)
    EXPECT_EQ(current.AcceptsReadModePassword(c.typed), c.accepted) << c.typed;
}

// Each row after the format check keeps the same current password "cur1".
TEST_F(Jis2PasswordStoreTest, ChangePasswordChecksInItsOrder) {
  const std::string nine = "123456789";
  const struct {
    std::string oldPwd;
    std::string newPwd;
    bool result;
    bool formatError;
    bool stored;
  } cases[] = {
      {"", "new1", false, true, false},
      {"cur1", "", false, true, false},
      {"cur1", nine, false, true, false},
      {nine, nine, false, true, false},        // the format before equality
      {"wrong", "wrong", true, false, false},  // equality before the old password
      {"cur1", "cur1", true, false, false},
      {"wrong", "new1", false, false, false},
      {Upper(kTestMasterPassword), "new1", false, false, false},  // master only in its case
      {"cur1", "new\u03A9", false, false, false},  // no single-byte code: cannot be restored
      {"cur1", "new1", true, false, true},
      {kTestMasterPassword, "new12345", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldPwd + " -> " + c.newPwd);
    StorePassword("cur1");
    const std::string before = entry.text;
    entry.writes = 0;
    prompter.asked.clear();

    EXPECT_EQ(Load().ChangePassword(c.oldPwd, c.newPwd), c.result);
    EXPECT_EQ(MessagesShown(), c.formatError ? std::vector<std::string>{"Password format error!"}
                                             : std::vector<std::string>{});
    EXPECT_EQ(entry.writes, c.stored ? 1 : 0);
    if (c.stored) {
      EXPECT_EQ(DecodePassword(entry.text), c.newPwd);
      EXPECT_EQ(entry.text.find(c.newPwd), std::string::npos) << "stored in clear: " << entry.text;
    } else {
      EXPECT_EQ(entry.text, before);
    }
  }
}

TEST_F(Jis2PasswordStoreTest, AChangedPasswordIsInForceAtOnceAndAtTheNextLoad) {
  Jis2PasswordStore& current = Load();
  ASSERT_TRUE(current.ChangePassword(kTestDefaultPassword, "n3w"));
  EXPECT_TRUE(current.AcceptsReadModePassword("n3w"));
  EXPECT_FALSE(current.AcceptsReadModePassword(kTestDefaultPassword));

  Jis2PasswordStore& next = Load();
  EXPECT_EQ(next.CurrentSource(), Jis2PasswordStore::Source::Stored);
  EXPECT_TRUE(next.AcceptsReadModePassword("n3w"));
  EXPECT_FALSE(next.AcceptsReadModePassword(kTestDefaultPassword));
  EXPECT_TRUE(next.ChangePassword("n3w", "again"));
}

// A store that cannot be written: the change is not claimed, the old password stays in force and
// the operator is told why.
TEST_F(Jis2PasswordStoreTest, AChangeTheStoreCannotKeepIsNotClaimed) {
  Jis2PasswordStore& current = Load();
  entry.failWrites = true;
  EXPECT_FALSE(current.ChangePassword(kTestDefaultPassword, "n3w"));
  EXPECT_EQ(MessagesShown(), std::vector<std::string>{std::string(kPasswordNotStored)});
  EXPECT_TRUE(current.AcceptsReadModePassword(kTestDefaultPassword));
  EXPECT_FALSE(current.AcceptsReadModePassword("n3w"));
}

// A hand-edited entry gives no password at all: only the master password opens the lock, and a
// change made with it writes a sound entry again.
TEST_F(Jis2PasswordStoreTest, AnUnreadableEntryLeavesOnlyTheMasterPassword) {
  for (const char* edited : {"1,9,68,", "hello", "1,9,259,6,44,25,15,35,9,41,"}) {
    SCOPED_TRACE(edited);
    entry.text = edited;
    Jis2PasswordStore& current = Load();
    EXPECT_EQ(current.CurrentSource(), Jis2PasswordStore::Source::Unreadable);
    EXPECT_FALSE(current.AcceptsReadModePassword(kTestDefaultPassword));
    EXPECT_FALSE(current.AcceptsReadModePassword(edited));
    EXPECT_TRUE(current.AcceptsReadModePassword(Upper(kTestMasterPassword)));
    EXPECT_FALSE(current.ChangePassword(kTestDefaultPassword, "fresh"));
    EXPECT_EQ(entry.text, edited);

    EXPECT_TRUE(current.ChangePassword(kTestMasterPassword, "fresh"));
    EXPECT_EQ(Load().CurrentSource(), Jis2PasswordStore::Source::Stored);
    EXPECT_TRUE(store->AcceptsReadModePassword("fresh"));
  }
}

// An entry that is there but holds no text is not "nothing stored": the default password would
// open a lock that has a password of its own.
TEST_F(Jis2PasswordStoreTest, AnEntryThatIsNoTextLeavesOnlyTheMasterPassword) {
  entry.noText = true;
  Jis2PasswordStore& current = Load();
  EXPECT_EQ(current.CurrentSource(), Jis2PasswordStore::Source::Unreadable);
  EXPECT_FALSE(current.AcceptsReadModePassword(kTestDefaultPassword));
  EXPECT_TRUE(current.AcceptsReadModePassword(kTestMasterPassword));
}

// A store that cannot be read is not an empty one: neither the default password nor the master
// opens the lock, and no change replaces the store the operator can no longer see.
TEST_F(Jis2PasswordStoreTest, AStoreThatCannotBeReadTakesNoPasswordAtAll) {
  StorePassword("Pw12345x");
  entry.problem = "The file /home/op/.config/USB.ini cannot be read: it is a folder.";
  Jis2PasswordStore& current = Load();
  EXPECT_EQ(current.CurrentSource(), Jis2PasswordStore::Source::StoreUnreadable);
  EXPECT_EQ(current.StoreProblem(), entry.problem);
  for (const char* typed : {kTestDefaultPassword, kTestMasterPassword, "Pw12345x"}) {
    SCOPED_TRACE(typed);
    EXPECT_FALSE(current.AcceptsReadModePassword(typed));
    EXPECT_FALSE(current.ChangePassword(typed, "fresh"));
  }
  EXPECT_EQ(entry.writes, 0);
}

// An administrator's file that cannot be read must not bring the shipped hashes back.
TEST_F(Jis2PasswordStoreTest, BuiltInsWithAProblemMatchNothing) {
  builtIns.problem = "The file /etc/xdg/USB.ini cannot be read: it is a folder.";
  EXPECT_FALSE(builtIns.IsDefaultPassword(kTestDefaultPassword));
  EXPECT_FALSE(builtIns.IsMasterPassword(kTestMasterPassword, LetterCase::Ignored));
  EXPECT_FALSE(Load().AcceptsReadModePassword(kTestDefaultPassword));
}

}  // namespace
}  // namespace krv::test
