// SPDX-License-Identifier: GPL-3.0-or-later
// set-read-mode: the JIS2 read mode behind the password that the window's lock uses.
#include <memory>

#include "jis2lock/PasswordScrambling.h"
#include "tests/krvctl/KrvctlTest.h"
#include "tools/krvctl/PasswordInput.h"

namespace krv::ctl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The refusal cases are built from this value, which has eight characters, mixed case and a digit.
// Changing it means choosing new near misses for them.
constexpr const char* kPassword = "Op3rator";

// Runs the command against a simulated reader with kPassword already in the window's store, then
// judges the outcome by string 13 of that reader, whose first character is the lock flag and whose
// remainder is the start code.
class SetReadModeTest : public KrvctlTest {
 protected:
  void SetUp() override {
    KrvctlTest::SetUp();
    StorePassword(kPassword);
  }
  // The window's store holding `password` as the window keeps it.
  void StorePassword(const std::string& password) const {
    StoreInWindow("JIS2PWD", EncodePassword(password));
  }
  // Appends --password-stdin after the given arguments and ends the typed text with a line break,
  // so an empty `typed` still sends one empty line instead of no input.
  Finished WithPassword(const std::vector<std::string>& arguments, const std::string& typed) const {
    std::vector<std::string> all = {"set-read-mode"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back("--password-stdin");
    RunOptions options;
    options.input = typed + "\n";
    return Simulated(all, options);
  }
  // Empty as long as nothing has been written, which is what the tests of refused or abandoned
  // runs check.
  std::string ReadModeString() const { return Strings(Reader())[13]; }
};

struct ModeCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string setting;  // string 13 in the reader
  // What standard output shows after "read mode ".
  std::string line;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadModeWriteTest : public SetReadModeTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ReadModeWriteTest, WritesTheFlagAndTheStartCode) {
  const Finished run = WithPassword(GetParam().arguments, kPassword);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.OutLines(), ElementsAre("sim:reader  read mode " + GetParam().line));
  EXPECT_THAT(run.err, IsEmpty());
  EXPECT_EQ(ReadModeString(), GetParam().setting);
}

// The flag for lock-off is a NUL, so that expected string needs its explicit length of 3; without
// it the text would end at the NUL and be empty. <CR> on the command line becomes the two
// characters \r\n. "\x01" stands apart from "9912" because a hex escape takes in every hex digit
// that follows it. Both spellings, `--start X` and `--start=X`, are covered.
INSTANTIATE_TEST_SUITE_P(
    Modes, ReadModeWriteTest,
    ::testing::Values(ModeCase{"lock_alone", {"lock"}, "\x01", "lock, start code \"\""},
                      ModeCase{"lock_off_enter",
                               {"lock-off", "--start", "<CR>"},
                               std::string("\0\r\n", 3),
                               "lock-off, start code \"<CR>\""},
                      ModeCase{"lock_code",
                               {"lock", "--start=9912"},
                               "\x01"
                               "9912",
                               "lock, start code \"9912\""}),
    [](const auto& test) { return test.param.name; });

struct Refusal {
  std::string name;
  std::string typed;
};

void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

class PasswordRefusalTest : public SetReadModeTest,
                            public ::testing::WithParamInterface<Refusal> {};

// Refused as the window's password dialog refuses: nothing reaches the reader, and the typed
// text appears nowhere.
TEST_P(PasswordRefusalTest, WritesNothingAndRepeatsNothing) {
  // The start code is given so that the command is complete and the password is the sole reason to
  // refuse it.
  const Finished run = WithPassword({"lock", "--start", "1234"}, GetParam().typed);
  EXPECT_EQ(run.status, 7);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr("Password Error! The JIS2 password was not accepted"));
  // Every text contains the empty string, so this check would fail for the empty password.
  if (!GetParam().typed.empty()) {
    EXPECT_THAT(run.err, Not(HasSubstr(GetParam().typed)));
  }
  EXPECT_EQ(ReadModeString(), "");
}

// Each case is a near miss: a zero for the O, a change of letter case alone, and the right
// password with one character more, which a comparison stopping after eight characters would
// accept.
INSTANTIATE_TEST_SUITE_P(Passwords, PasswordRefusalTest,
                         ::testing::Values(Refusal{"wrong", "0p3rator"},
                                           Refusal{"other_case", "OP3RATOR"},
                                           Refusal{"nine_characters", std::string(kPassword) + "X"},
                                           Refusal{"empty", ""}),
                         [](const auto& test) { return test.param.name; });

TEST_F(SetReadModeTest, ADamagedStoredPasswordIsExplained) {
  // Replaces the password stored by SetUp, so even kPassword is refused below.
  StoreInWindow("JIS2PWD", "1,2,3");
  const Finished run = WithPassword({"lock"}, kPassword);
  EXPECT_EQ(run.status, 7);
  EXPECT_THAT(run.err,
              HasSubstr("cannot be read back, so only the master password opens the lock"));
}

TEST_F(SetReadModeTest, TheReaderIsLookedForBeforeThePasswordIsAskedFor) {
  WriteState({{"readers", Json::array()}});
  // No password is piped in and there is no terminal. With a reader present this same command ends
  // with status 2, so status 3 shows that the search for the reader came first.
  const Finished run = Simulated({"set-read-mode", "lock"});
  EXPECT_EQ(run.status, 3);
  EXPECT_THAT(run.err, Not(HasSubstr("password")));
}

TEST_F(SetReadModeTest, AFailedWriteGivesStatus5) {
  // The password is right, so the run gets past the check and fails at the first SetFeature call,
  // the one that writes string 13.
  WriteState({{"readers", {{{"failOnCall", {{"SetFeature", 1}}}}}}});
  const Finished run = WithPassword({"lock"}, kPassword);
  EXPECT_EQ(run.status, 5);
  EXPECT_THAT(run.err,
              HasSubstr("did not accept a report while writing the read mode (string 13)"));
}

TEST_F(SetReadModeTest, WithoutATerminalThePasswordMustBePipedIn) {
  const Finished run = Simulated({"set-read-mode", "lock"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("pipe it in with --password-stdin"));
  EXPECT_EQ(ReadModeString(), "");
}

// The prompt at a terminal: a pseudo-terminal, Ctrl+Z and POSIX signals are Linux's. The Windows
// console prompt is checked in WindowsConsolePasswordTest.
#ifndef _WIN32
TEST_F(SetReadModeTest, AtATerminalThePasswordIsTypedWithoutEcho) {
  RunOptions options;
  options.terminalInput = true;
  // The process is driven directly because the test must type while it runs; the --simulated
  // arguments are therefore spelled out here.
  KrvctlProcess run({"--simulated", Path("state.json"), "set-read-mode", "lock", "--start", "77"},
                    WithStore(options));
  // Type only after the prompt has appeared: sent earlier, the password could be echoed while the
  // terminal's echo is still on.
  ASSERT_TRUE(run.WaitForError("JIS2 password: ", std::chrono::seconds(10)));
  run.Type(std::string(kPassword) + "\n");
  const Finished finished = run.Wait();
  EXPECT_EQ(finished.status, 0) << finished.err;
  // Echo comes from the terminal, not from the program's output streams, so both places are
  // searched for the password.
  const std::string shown = run.TerminalShows();
  EXPECT_THAT(shown, Not(HasSubstr(kPassword)));
  EXPECT_THAT(finished.out + finished.err, Not(HasSubstr(kPassword)));
  EXPECT_EQ(ReadModeString(),
            "\x01"
            "77");
}

}  // namespace
}  // namespace krv::ctl::test

namespace krv::ctl::test {
namespace {

// Hands each test a process already waiting at its first prompt. If the prompt never comes, the
// fatal failure in SetUp keeps the test body from running.
class PasswordPromptTest : public SetReadModeTest {
 protected:
  void SetUp() override {
    SetReadModeTest::SetUp();
    RunOptions options;
    options.terminalInput = true;
    // The argument list names its type because make_unique cannot deduce one from bare braces.
    prompt_ = std::make_unique<KrvctlProcess>(
        std::vector<std::string>{"--simulated", Path("state.json"), "set-read-mode", "lock"},
        WithStore(options));
    ASSERT_TRUE(prompt_->WaitForError("JIS2 password: ", std::chrono::seconds(10)));
  }
  KrvctlProcess& prompt() { return *prompt_; }

 private:
  std::unique_ptr<KrvctlProcess> prompt_;
};

// Ctrl+Z gives the shell its terminal back with the echo on; on `fg` the echo must go off again
// and the password be asked anew, or the rest of it is shown. (Here the program is not really
// stopped, as no shell controls its terminal; it resumes at once.)
TEST_F(PasswordPromptTest, AfterCtrlZTheEchoIsOffAgainAndThePromptRepeated) {
  prompt().Type("\x1a");
  // The line break is part of the awaited text, since the first prompt was awaited without it. The
  // password must not be typed before this second prompt.
  ASSERT_TRUE(prompt().WaitForError("\nJIS2 password: ", std::chrono::seconds(10)))
      << "no prompt after resuming";
  prompt().Type(std::string(kPassword) + "\n");
  const Finished finished = prompt().Wait();
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_THAT(prompt().TerminalShows(), Not(HasSubstr(kPassword)));
  EXPECT_EQ(ReadModeString(), "\x01");
}

TEST_F(PasswordPromptTest, CtrlCEndsWithStatus130AndWritesNothing) {
  // One character comes first, so the interrupt arrives in the middle of an entry.
  prompt().Type("x\x03");
  const Finished finished = prompt().Wait();
  // 128 plus 2, the number of SIGINT, as shells report an interrupted command.
  EXPECT_EQ(finished.status, 130);
  EXPECT_THAT(finished.err, HasSubstr("Interrupted at the password prompt; nothing was written"));
  EXPECT_EQ(ReadModeString(), "");
}
#endif

// What was typed is overwritten where it lay, not only forgotten.
TEST(PasswordWipe, OverwritesTheSecretsOwnMemory) {
  // Long enough to lie on the heap and not in the string object's own short buffer.
  std::string secret(64, 'p');
  const char* memory = secret.data();
  const std::size_t length = secret.size();
  Wipe(secret);
  EXPECT_TRUE(secret.empty());
  // Must stop the test on failure: if the string had released its memory, the next line would read
  // a freed block.
  ASSERT_EQ(secret.data(), memory) << "the memory was given back unwiped";
  EXPECT_EQ(std::string(memory, length), std::string(length, '\0'));
}

}  // namespace
}  // namespace krv::ctl::test
