// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "device/FeatureReport.h"
#include "jis2lock/ReadModeChange.h"
#include "tests/jis2lock/Jis2TestSupport.h"
#include "tests/settings/ReaderFixture.h"
#include "tests/support/ScriptedPrompter.h"

namespace krv::test {
namespace {

using namespace std::string_literals;

// Runs the read mode change, and the password change behind it, with scripted dialogs in place of
// an operator. Each test queues dialog answers, calls ChangeReadMode through Change, then compares
// three records: the reports sent to the device, the messages the prompter kept and the returned
// line. These records and the queued scripts grow from case to case, so loops clear what they are
// about to check. A second fixture runs the password change alone, with no reader.
class ReadModeChangeTest : public ReaderFixture {
 protected:
  // Gives the line that reports a finished change, or nullopt when the read mode was not written.
  std::optional<std::string> Change(int option, const std::string& startCode) {
    return ChangeReadMode(usb, host_, option, startCode);
  }
  // The string-setting writes that reached the device, whole reports.
  std::vector<std::vector<std::uint8_t>> StringWrites() const {
    std::vector<std::vector<std::uint8_t>> writes;
    for (const auto& report : sent()) {
      // The command is the second byte, so a report too short to have one is passed over before
      // that byte is read.
      if (report.size() > 1 && report[1] == ReaderCommand::WriteStringSetting)
        writes.push_back(report);
    }
    return writes;
  }
  std::vector<std::string> MessagesShown() const {
    std::vector<std::string> texts;
    for (const auto& asked : prompter.asked) texts.push_back(asked.text);
    return texts;
  }

  ScriptedPrompter prompter;
  MemoryPasswordEntry entry;
  BuiltInPasswords builtIns = TestBuiltIns();
  ScriptedJis2Dialogs dialogs{prompter};
  // Built from the four members above, so it has to stay declared after them: members are
  // initialized in the order of declaration.
  Jis2LockHost host_{prompter, entry, builtIns, dialogs};
};

TEST_F(ReadModeChangeTest, WritesTheFlagThenTheStartCodeAsReaderText) {
  const struct {
    int option;
    std::string startCode;
    // One mode byte, then the text. The s suffix keeps a leading zero byte, which would end a
    // plain C string, and the mode byte has a literal of its own before "0000" because a hex
    // escape would take those digits in. "<CR>" and "<SP>" are translated only when they are the
    // whole start code: "A<CR>" is written as typed.
    std::string written;
  } cases[] = {
      {1, "", "\x01"s},          // "Lock" and no start code
      {0, "<CR>", "\x00\r\n"s},  // "Lock Off" and a carriage return
      {1, "0000",
       "\x01"s
       "0000"},
      {0, "<SP>", "\x00 "s},
      {-1, "AB",
       "\x00"s
       "AB"},  // no option selected counts as "Lock Off"
      {1, "A<CR>",
       "\x01"s
       "A<CR>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startCode);
    // StringWrites reads the whole log, so reports of the case before would break the count of one
    // below.
    host.clearLog();
    dialogs.passwordScripts.push_back({{kTestDefaultPassword}});

    EXPECT_EQ(Change(c.option, c.startCode), "finish the change read mode.");
    EXPECT_EQ(reader().strings[13], c.written);
    const auto writes = StringWrites();
    ASSERT_EQ(writes.size(), 1u);
    const std::vector<std::uint8_t>& report = writes[0];
    EXPECT_EQ(report[2], 13);  // the string's index
    EXPECT_EQ(report[3], c.written.size());
    // Only as many bytes as the length byte names are compared; whatever follows them in the
    // report is left out.
    EXPECT_EQ(std::string(report.begin() + 4, report.begin() + 4 + c.written.size()), c.written);
  }
}

TEST_F(ReadModeChangeTest, WritesNothingWithoutAnAcceptedPassword) {
  // With a password of its own stored, the lock no longer opens with the default one, which is why
  // the second case gets two errors.
  entry.text = EncodePassword("mine");
  const struct {
    const char* what;
    // Passwords are tried in turn, and the dialog counts as cancelled once they run out. The flag
    // set in the last case ends the dialog with a changed password, which does not open the lock
    // either.
    ScriptedJis2Dialogs::PasswordDialogScript script;
    std::vector<std::string> messages;
  } cases[] = {
      {"cancel", {}, {}},
      {"refused, then cancel",
       {{"nope", kTestDefaultPassword}},
       {"Password Error!", "Password Error!"}},
      {"password changed instead", {{}, true}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.clearLog();
    prompter.asked.clear();
    dialogs.passwordScripts.push_back(c.script);

    EXPECT_EQ(Change(1, "0000"), std::nullopt) << "no line for a change that did not happen";
    EXPECT_TRUE(StringWrites().empty());
    EXPECT_EQ(MessagesShown(), c.messages);
  }
}

TEST_F(ReadModeChangeTest, AFailedWriteSaysTheReadModeWasNotWritten) {
  // The write fails in two ways, with the reader gone and with the reader present but refusing the
  // first SetFeature call; the operator is told the same for both.
  for (const bool unplugged : {true, false}) {
    SCOPED_TRACE(unplugged);
    prompter.asked.clear();
    if (unplugged)
      host.unplug();
    else
      host.failNth(HidCall::SetFeature, 1);
    dialogs.passwordScripts.push_back({{kTestDefaultPassword}});
    EXPECT_EQ(Change(1, "0000"), std::nullopt);
    ASSERT_EQ(MessagesShown().size(), 1u);
    // rfind from position 0 matches at the start only, so the text may go on with a cause that
    // this test leaves open.
    EXPECT_EQ(MessagesShown()[0].rfind("The read mode was not written to the reader.", 0), 0u);
    EXPECT_EQ(prompter.asked[0].caption, "USB");
    // Undoes the unplugging, so that the second round fails by the refused call and not by a
    // missing reader.
    host.plug();
  }
}

// A start code the reader cannot keep whole is refused before the password is asked for.
TEST_F(ReadModeChangeTest, AStartCodeThatCannotFitOneReportIsRefusedUnsent) {
  // The second code is 62 + 4 + 61 + 4 = 131 characters as typed, over the limit of 126 although
  // neither run of digits is.
  const struct {
    std::string startCode;
    const char* told;
  } cases[] = {
      {std::string(127, '9'), "The start code is too long: the reader keeps at most 126"},
      {std::string(62, '9') + "<CR>" + std::string(61, '9') + "<CR>", "The start code is too long"},
      {"\u0100", "The start code holds a character the reader cannot keep."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startCode);
    host.clearLog();
    prompter.asked.clear();
    EXPECT_EQ(Change(1, c.startCode), std::nullopt);
    EXPECT_TRUE(StringWrites().empty());
    ASSERT_EQ(MessagesShown().size(), 1u);
    EXPECT_EQ(MessagesShown()[0].rfind(c.told, 0), 0u) << MessagesShown()[0];
    EXPECT_EQ(dialogs.passwordDialogsShown, 0);
  }
  // The longest code that fits: 126 characters and the mode byte make the 127 bytes stored. Only
  // here is a password script queued, since the refused codes never reach the dialog.
  dialogs.passwordScripts.push_back({{kTestDefaultPassword}});
  EXPECT_EQ(Change(1, std::string(126, '9')), "finish the change read mode.");
  EXPECT_EQ(reader().strings[13].size(), 127u);
}

// Asked for a password that cannot be checked, the operator would see "Password Error!" for the
// right one, or the default password would open a lock that has a password of its own.
TEST_F(ReadModeChangeTest, AStoreThatCannotBeReadIsToldBeforeThePasswordIsAsked) {
  const std::string userFile = "The file /home/op/.config/USB.ini cannot be read: it is a folder.";
  const std::string systemFile =
      "The file /etc/xdg/USB.ini cannot be read: line 3 begins a section";
  // When both stores have a problem, the one of the password entry is told and the other is not
  // mentioned.
  const struct {
    std::string entryProblem;
    std::string builtInsProblem;
    std::string told;
  } cases[] = {
      {userFile, "", userFile},
      {"", systemFile, systemFile},
      {userFile, systemFile, userFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    entry.problem = c.entryProblem;
    builtIns.problem = c.builtInsProblem;
    prompter.asked.clear();
    host.clearLog();
    // An accepted password is queued although no dialog should open: if one did, the change would
    // go through and show up in the checks below.
    dialogs.passwordScripts.push_back({{kTestDefaultPassword}});
    const int shownBefore = dialogs.passwordDialogsShown;

    EXPECT_EQ(Change(1, "0000"), std::nullopt);
    EXPECT_EQ(dialogs.passwordDialogsShown, shownBefore) << "no password asked for";
    EXPECT_TRUE(StringWrites().empty());
    ASSERT_EQ(MessagesShown().size(), 1u);
    EXPECT_NE(MessagesShown()[0].find(c.told), std::string::npos) << MessagesShown()[0];
    EXPECT_NE(MessagesShown()[0].find("Nothing was sent to the reader."), std::string::npos);
    // The script was not used up, so it is dropped before the next case queues its own.
    dialogs.passwordScripts.clear();
  }
}

// Runs the password change sequence without a device. The dialogs and the store share one
// prompter, so MessagesShown gives the messages of both in the order they came.
class PasswordChangeSequenceTest : public ::testing::Test {
 protected:
  void Run() {
    // Loads first, because the old password typed is checked against what the store holds; this
    // also makes the store follow an entry that a test has replaced.
    store.LoadCurrentPassword();
    RunPasswordChange(dialogs, store, prompter);
  }
  std::vector<std::string> MessagesShown() const {
    std::vector<std::string> texts;
    for (const auto& asked : prompter.asked) texts.push_back(asked.text);
    return texts;
  }

  ScriptedPrompter prompter;
  MemoryPasswordEntry entry;
  BuiltInPasswords builtIns = TestBuiltIns();
  ScriptedJis2Dialogs dialogs{prompter};
  Jis2PasswordStore store{entry, builtIns, prompter};
};

TEST_F(PasswordChangeSequenceTest, AsksAgainAfterEachFailureUntilCancel) {
  dialogs.changeAnswers = {
      {true, kTestDefaultPassword, "123456789"}, {true, "wrong", "new1"}, {false, "", ""}};
  Run();
  EXPECT_EQ(dialogs.changeDialogsShown, 3);
  // Two failed answers give three messages: the nine-character password is told as a format error
  // and then as a failure, the wrong old password as a failure only.
  EXPECT_EQ(MessagesShown(),
            (std::vector<std::string>{"Password format error!", "Change password failure!",
                                      "Change password failure!"}));
  EXPECT_EQ(entry.writes, 0);
}

TEST_F(PasswordChangeSequenceTest, StopsAtTheFirstChangeThatSucceeds) {
  const struct {
    ChangePasswordEntry answer;
    int writes;
  } cases[] = {
      {{true, kTestDefaultPassword, "new1"}, 1},
      {{true, "same", "same"}, 0},  // equal texts succeed without a look at the old one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.newPassword);
    // Empties the stored password and sets the write count back to zero, so each case starts from
    // the default password.
    entry = {};
    dialogs.changeDialogsShown = 0;
    // The second answer is there to be left over: a sequence that went on after a success would
    // use it and show two dialogs.
    dialogs.changeAnswers = {c.answer, {true, "never", "asked"}};
    Run();
    EXPECT_EQ(dialogs.changeDialogsShown, 1);
    EXPECT_TRUE(MessagesShown().empty());
    EXPECT_EQ(entry.writes, c.writes);
  }
}

}  // namespace
}  // namespace krv::test
