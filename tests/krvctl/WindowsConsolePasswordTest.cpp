// SPDX-License-Identifier: GPL-3.0-or-later
// The password prompt at a Windows console, followed through the console calls it makes: the
// echo off while the password is typed and back on however the prompt ends, Ctrl+C included.
// A console cannot be typed at under Wine's test runs, so a console stand-in answers the calls;
// the real console calls themselves are not covered here.
#include <windows.h>

#include <thread>

#include "tests/krvctl/KrvctlTest.h"
#include "tools/krvctl/PasswordInput.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;

// The mode a console has by default: echo, line and processed input among others.
constexpr unsigned long kInitialMode = 0x1F7;

// What the next read does after giving the typed text, if it gets that far.
enum class DuringRead { Nothing, CtrlC, CtrlBreak, ConsoleClosed };

struct FakeConsole {
  static inline bool isConsole = true;
  static inline bool setModeWorks = true;
  static inline unsigned long mode = kInitialMode;
  static inline std::vector<unsigned long> modesAtRead;
  static inline detail::ConsoleControlHandler handler = nullptr;
  static inline std::wstring typed;
  static inline DuringRead duringRead = DuringRead::Nothing;
  static inline unsigned long modeAfterHandler = 0;
  static inline int handlerAnswer = -1;
  static inline std::string shown;

  static void Reset() {
    isConsole = true;
    setModeWorks = true;
    mode = kInitialMode;
    modesAtRead.clear();
    handler = nullptr;
    typed.clear();
    duringRead = DuringRead::Nothing;
    modeAfterHandler = 0;
    handlerAnswer = -1;
    shown.clear();
  }

  static bool GetMode(unsigned long& value) {
    value = mode;
    return isConsole;
  }
  static bool SetMode(unsigned long value) {
    if (setModeWorks)
      mode = value;
    return setModeWorks;
  }
  static bool SetControlHandler(detail::ConsoleControlHandler h, bool add) {
    if (add)
      handler = h;
    else if (handler == h)
      handler = nullptr;
    return true;
  }
  // Gives what was typed a few units at a time; then, as Windows does, runs the control handler
  // on a thread of its own and cuts the read short.
  static bool Read(wchar_t* buffer, unsigned long capacity, unsigned long& count) {
    modesAtRead.push_back(mode);
    count = 0;
    if (!typed.empty()) {
      const std::size_t n = std::min<std::size_t>({typed.size(), capacity, 5});
      std::copy_n(typed.begin(), n, buffer);
      typed.erase(0, n);
      count = static_cast<unsigned long>(n);
      return true;
    }
    if (duringRead == DuringRead::Nothing || handler == nullptr)
      return true;
    const unsigned long event = duringRead == DuringRead::CtrlC       ? CTRL_C_EVENT
                                : duringRead == DuringRead::CtrlBreak ? CTRL_BREAK_EVENT
                                                                      : CTRL_CLOSE_EVENT;
    std::thread([event] {
      handlerAnswer = handler(event);
      modeAfterHandler = mode;
    }).join();
    SetLastError(ERROR_OPERATION_ABORTED);
    return false;
  }
  static void Prompt(const char* text) { shown += text; }

  static detail::ConsoleCalls Calls() {
    return {GetMode, SetMode, SetControlHandler, Read, Prompt};
  }
};

class WindowsConsolePasswordTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeConsole::Reset(); }
  // The console is as it was, and the program's Ctrl+C handling too.
  void ExpectConsoleRestored() {
    EXPECT_EQ(FakeConsole::mode, kInitialMode);
    EXPECT_EQ(FakeConsole::handler, nullptr);
  }
};

TEST_F(WindowsConsolePasswordTest, IsTypedWithTheEchoOffAndTheConsoleRestoredAfter) {
  FakeConsole::typed = L"Op3r\u00e4tor \u65e5\r\n";
  const Expected<std::string> password = detail::ReadConsolePassword(FakeConsole::Calls());
  ASSERT_TRUE(password) << password.failure().message;
  EXPECT_EQ(*password, "Op3r\xC3\xA4tor \xE6\x97\xA5");
  ASSERT_FALSE(FakeConsole::modesAtRead.empty());
  for (const unsigned long mode : FakeConsole::modesAtRead) {
    EXPECT_EQ(mode & ENABLE_ECHO_INPUT, 0u);
    EXPECT_EQ(mode & (ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT),
              static_cast<unsigned long>(ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT));
  }
  EXPECT_EQ(FakeConsole::shown, "JIS2 password: \n");
  ExpectConsoleRestored();
}

class InterruptedPromptTest : public WindowsConsolePasswordTest,
                              public ::testing::WithParamInterface<DuringRead> {};

// Ctrl+C or Ctrl+Break ends the prompt with status 130; the handler itself turns the echo back
// on, so the console is right even if the program never gets further.
TEST_P(InterruptedPromptTest, EndsWithStatus130AndTheEchoBackOn) {
  FakeConsole::typed = L"Op3";
  FakeConsole::duringRead = GetParam();
  const Expected<std::string> password = detail::ReadConsolePassword(FakeConsole::Calls());
  ASSERT_FALSE(password);
  EXPECT_EQ(password.failure().code, ExitCode::Interrupted);
  EXPECT_THAT(password.failure().message,
              HasSubstr("Interrupted at the password prompt; nothing was written"));
  EXPECT_EQ(FakeConsole::handlerAnswer, TRUE);
  EXPECT_EQ(FakeConsole::modeAfterHandler, kInitialMode);
  ExpectConsoleRestored();
}

INSTANTIATE_TEST_SUITE_P(Keys, InterruptedPromptTest,
                         ::testing::Values(DuringRead::CtrlC, DuringRead::CtrlBreak),
                         [](const auto& test) {
                           return test.param == DuringRead::CtrlC ? "CtrlC" : "CtrlBreak";
                         });

// The console closing ends the program whatever a handler does: the echo must be on before the
// system's own handler ends it, which a handler that answers FALSE lets run.
TEST_F(WindowsConsolePasswordTest, AClosingConsoleGetsItsEchoBackBeforeTheProgramEnds) {
  FakeConsole::duringRead = DuringRead::ConsoleClosed;
  (void)detail::ReadConsolePassword(FakeConsole::Calls());
  EXPECT_EQ(FakeConsole::handlerAnswer, FALSE);
  EXPECT_EQ(FakeConsole::modeAfterHandler, kInitialMode);
  ExpectConsoleRestored();
}

TEST_F(WindowsConsolePasswordTest, WithoutAConsoleThePasswordMustBePipedIn) {
  FakeConsole::isConsole = false;
  const Expected<std::string> password = detail::ReadConsolePassword(FakeConsole::Calls());
  ASSERT_FALSE(password);
  EXPECT_EQ(password.failure().code, ExitCode::Usage);
  EXPECT_THAT(password.failure().message, HasSubstr("pipe it in with --password-stdin"));
  EXPECT_TRUE(FakeConsole::modesAtRead.empty());
  ExpectConsoleRestored();
}

TEST_F(WindowsConsolePasswordTest, AConsoleThatKeepsItsEchoIsNotTypedAt) {
  FakeConsole::setModeWorks = false;
  FakeConsole::typed = L"Op3rator\r\n";
  const Expected<std::string> password = detail::ReadConsolePassword(FakeConsole::Calls());
  ASSERT_FALSE(password);
  EXPECT_EQ(password.failure().code, ExitCode::Usage);
  EXPECT_THAT(password.failure().message, HasSubstr("echo cannot be turned off"));
  EXPECT_TRUE(FakeConsole::modesAtRead.empty());
  EXPECT_EQ(FakeConsole::shown, "");
  ExpectConsoleRestored();
}

}  // namespace
}  // namespace krv::ctl::test
