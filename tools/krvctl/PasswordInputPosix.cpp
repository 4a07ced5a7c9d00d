// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/PasswordInput.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>

#include "tools/krvctl/PasswordInputSystem.h"

namespace krv::ctl {
namespace {

// The terminal as it was before the echo was turned off, and as it is while the password is
// typed, for the signal handlers: a Ctrl+C or Ctrl+Z at the prompt must not leave the operator
// typing blind, and after `fg` the rest of the password must not be shown.
struct termios savedTerminal;
struct termios quietTerminal;
volatile sig_atomic_t echoIsOff = 0;
volatile sig_atomic_t interrupted = 0;

void Prompt() {
  if (write(STDERR_FILENO, password_input::kPrompt, sizeof password_input::kPrompt - 1) < 0) {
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

}  // namespace

namespace password_input {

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

}  // namespace password_input

}  // namespace krv::ctl
