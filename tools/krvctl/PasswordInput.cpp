// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/PasswordInput.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#else
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace krv::ctl {
namespace {

constexpr char kPrompt[] = "JIS2 password: ";

void DropLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace

void Wipe(std::string& secret) {
  // Through a volatile pointer, so that the stores are not dropped as dead before the clear.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}

#ifdef _WIN32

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
    console.prompt(kPrompt);
    const bool complete = ReadConsoleLine(console, password);
    // The Enter that ended the password was not shown either.
    console.prompt("\n");
    if (!complete) {
      Wipe(password);
      return Failure{ExitCode::Interrupted,
                     "Interrupted at the password prompt; nothing was written to the reader."};
    }
  }
  DropLineEnd(password);
  return password;
}

}  // namespace detail

namespace {

Expected<std::string> AskForPassword() {
  return detail::ReadConsolePassword(detail::SystemConsole());
}

}  // namespace

#else

namespace {

// The terminal as it was before the echo was turned off, and as it is while the password is
// typed, for the signal handlers: a Ctrl+C or Ctrl+Z at the prompt must not leave the operator
// typing blind, and after `fg` the rest of the password must not be shown.
struct termios savedTerminal;
struct termios quietTerminal;
volatile sig_atomic_t echoIsOff = 0;
volatile sig_atomic_t interrupted = 0;

void Prompt() {
  if (write(STDERR_FILENO, kPrompt, sizeof kPrompt - 1) < 0) {
    // Nothing to do: the operator is asked all the same.
  }
}

extern "C" void RestoreTerminalAndEnd(int number) {
  if (echoIsOff)
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  signal(number, SIG_DFL);
  raise(number);
}

// Ctrl+C ends the prompt, and the command with it, through the ordinary way out: the read is
// interrupted and the terminal restored by EchoOff.
extern "C" void NoteInterrupt(int) {
  interrupted = 1;
}

extern "C" void StopAndResume(int number);

void CatchStop() {
  struct sigaction action {};
  action.sa_handler = StopAndResume;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl+Z: the shell gets the terminal as it was; on `fg` the echo goes off again and the prompt
// is shown anew, as the terminal dropped what had been typed when it was stopped.
extern "C" void StopAndResume(int number) {
  const int saved = errno;
  if (echoIsOff)
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  signal(number, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, number);
  raise(number);
  // The stop is pending while this handler runs; letting it through stops the program here.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  CatchStop();
  if (echoIsOff) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quietTerminal);
    if (write(STDERR_FILENO, "\n", 1) < 0) {
      // As above.
    }
    Prompt();
  }
  errno = saved;
}

class EchoOff {
 public:
  EchoOff() {
    interrupted = 0;
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
      return;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      // No SA_RESTART: the read must return when Ctrl+C is pressed.
      action.sa_handler = kSignals[i] == SIGINT    ? NoteInterrupt
                          : kSignals[i] == SIGTSTP ? StopAndResume
                                                   : RestoreTerminalAndEnd;
      sigaction(kSignals[i], &action, &old_[i]);
    }
    quietTerminal = savedTerminal;
    quietTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The Enter that ends the password still moves to a new line.
    quietTerminal.c_lflag |= ECHONL;
    echoIsOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quietTerminal) == 0;
    ok_ = echoIsOff;
  }
  ~EchoOff() {
    if (echoIsOff)
      tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    echoIsOff = 0;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool ok() const { return ok_; }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
  struct sigaction old_[std::size(kSignals)]{};
  bool ok_ = false;
};

// One line read byte by byte, so nothing after it is taken from the terminal; false when Ctrl+C
// ended it.
bool ReadTerminalLine(std::string& line) {
  for (;;) {
    if (interrupted)
      return false;
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (interrupted)
      return false;
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return true;
    if (c == '\n')
      return true;
    line += c;
  }
}

Expected<std::string> AskForPassword() {
  if (!isatty(STDIN_FILENO)) {
    return Failure{ExitCode::Usage,
                   "The JIS2 password is read from the terminal, and there is none here: pipe it "
                   "in with --password-stdin."};
  }
  const EchoOff echoOff;
  if (!echoOff.ok()) {
    return Failure{ExitCode::Usage,
                   "The terminal's echo cannot be turned off, so the password is "
                   "not asked for here: pipe it in with --password-stdin."};
  }
  std::string password;
  // Room for any password typed, so that growing the text leaves no copy of it behind.
  password.reserve(256);
  Prompt();
  if (!ReadTerminalLine(password)) {
    Wipe(password);
    return Failure{ExitCode::Interrupted,
                   "Interrupted at the password prompt; nothing was written to the reader."};
  }
  DropLineEnd(password);
  return password;
}

}  // namespace

#endif

Expected<std::string> ReadPassword(bool fromStandardInput, std::istream& in) {
  if (!fromStandardInput)
    return AskForPassword();
  std::string password;
  // As at the prompt: a password of any usual length is read without a copy left behind.
  password.reserve(256);
  std::getline(in, password);
  DropLineEnd(password);
  return password;
}

}  // namespace krv::ctl
