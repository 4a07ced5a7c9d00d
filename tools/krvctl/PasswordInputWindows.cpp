// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/PasswordInput.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

#include "tools/krvctl/PasswordInputSystem.h"

namespace krv::ctl {

namespace detail {
namespace {

static_assert(sizeof(unsigned long) == sizeof(DWORD) && sizeof(int) == sizeof(BOOL));

// The console as it was before the echo went off, for the control handler, which Windows runs
// on a thread of its own: a Ctrl+C at the prompt must not leave the operator typing blind.
const ConsoleCalls* activeConsole = nullptr;
unsigned long savedMode = 0;
std::atomic<bool> echoIsOff{false};
std::atomic<bool> interrupted{false};

void RestoreConsole() {
  if (echoIsOff.exchange(false) && activeConsole)
    activeConsole->setMode(savedMode);
}

// Ctrl+C and Ctrl+Break end the prompt, and the command with it, through the ordinary way out:
// the read returns and EchoOff restores the console (as this handler already did). The console
// closing or the session ending leave no way out: the echo is restored and the system's own
// handler ends the program.
int __stdcall OnConsoleControl(unsigned long event) {
  RestoreConsole();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    interrupted = true;
    return TRUE;
  }
  return FALSE;
}

class EchoOff {
 public:
  explicit EchoOff(const ConsoleCalls& console) : console_(console) {
    interrupted = false;
    if (!console_.getMode(savedMode))
      return;
    activeConsole = &console_;
    handlerSet_ = console_.setControlHandler(OnConsoleControl, true);
    // Line input, so that the console edits the line and Enter ends it; processed input, so that
    // Ctrl+C reaches the handler rather than the password.
    const unsigned long quiet = (savedMode & ~static_cast<unsigned long>(ENABLE_ECHO_INPUT)) |
                                ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
    echoIsOff = console_.setMode(quiet);
    ok_ = echoIsOff;
  }
  ~EchoOff() {
    RestoreConsole();
    if (handlerSet_)
      console_.setControlHandler(OnConsoleControl, false);
    activeConsole = nullptr;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool ok() const { return ok_; }

 private:
  const ConsoleCalls& console_;
  bool handlerSet_ = false;
  bool ok_ = false;
};

// Windows runs the control handler on a thread of its own, and the read that Ctrl+C cut short
// may return before it has run: a read that gave nothing waits a moment for it.
bool InterruptedAfterEmptyRead() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (!interrupted && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return interrupted;
}

void WipeWide(wchar_t* text, std::size_t count) {
  volatile wchar_t* units = text;
  for (std::size_t i = 0; i < count; ++i) units[i] = L'\0';
}

// One line of UTF-16 as the console gives it, as UTF-8; false when Ctrl+C ended it.
bool ReadConsoleLine(const ConsoleCalls& console, std::string& line) {
  wchar_t buffer[64];
  std::wstring typed;
  // Room for any password typed, so that growing the text leaves no copy of it behind.
  typed.reserve(512);
  bool ended = false;
  while (!ended) {
    if (interrupted)
      break;
    unsigned long count = 0;
    const bool read = console.read(buffer, std::size(buffer), count);
    if (interrupted || ((!read || count == 0) && InterruptedAfterEmptyRead()))
      break;
    if (!read || count == 0)
      break;
    for (unsigned long i = 0; i < count && !ended; ++i) {
      if (buffer[i] == L'\n')
        ended = true;
      else if (typed.size() < typed.capacity())
        typed += buffer[i];
    }
    WipeWide(buffer, std::size(buffer));
  }
  const bool wasInterrupted = interrupted;
  if (!wasInterrupted && !typed.empty()) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length > 0) {
      line.resize(static_cast<std::size_t>(length));
      WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), line.data(),
                          length, nullptr, nullptr);
    }
  }
  WipeWide(typed.data(), typed.size());
  return !wasInterrupted;
}

bool SystemGetMode(unsigned long& mode) {
  DWORD value = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &value))
    return false;
  mode = value;
  return true;
}

bool SystemSetMode(unsigned long mode) {
  return SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), mode) != FALSE;
}

bool SystemSetControlHandler(ConsoleControlHandler handler, bool add) {
  return SetConsoleCtrlHandler(handler, add ? TRUE : FALSE) != FALSE;
}

bool SystemRead(wchar_t* buffer, unsigned long capacity, unsigned long& count) {
  DWORD got = 0;
  const BOOL ok = ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), buffer, capacity, &got, nullptr);
  count = got;
  return ok != FALSE;
}

void SystemPrompt(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

}  // namespace

ConsoleCalls SystemConsole() {
  return {SystemGetMode, SystemSetMode, SystemSetControlHandler, SystemRead, SystemPrompt};
}

Expected<std::string> ReadConsolePassword(const ConsoleCalls& console) {
  unsigned long mode = 0;
  if (!console.getMode(mode)) {
    return Failure{ExitCode::Usage,
                   "The JIS2 password is read from the console, and there is none here: pipe it "
                   "in with --password-stdin."};
  }
  std::string password;
  {
    const EchoOff echoOff(console);
    if (!echoOff.ok()) {
      return Failure{ExitCode::Usage,
                     "The console's echo cannot be turned off, so the password is not asked for "
                     "here: pipe it in with --password-stdin."};
    }
    password.reserve(256);
    console.prompt(password_input::kPrompt);
    const bool complete = ReadConsoleLine(console, password);
    // The Enter that ended the password was not shown either.
    console.prompt("\n");
    if (!complete) {
      Wipe(password);
      return Failure{ExitCode::Interrupted,
                     "Interrupted at the password prompt; nothing was written to the reader."};
    }
  }
  password_input::DropLineEnd(password);
  return password;
}

}  // namespace detail

namespace password_input {

Expected<std::string> AskForPassword() {
  return detail::ReadConsolePassword(detail::SystemConsole());
}

}  // namespace password_input

}  // namespace krv::ctl
