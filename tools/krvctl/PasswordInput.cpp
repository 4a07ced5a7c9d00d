#include "tools/krvctl/PasswordInput.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace krv::ctl {
namespace {

// The terminal as it was before the echo was turned off, for the signal handler to put back:
// a Ctrl+C at the prompt must not leave the operator typing blind.
struct termios savedTerminal;
volatile sig_atomic_t echoIsOff = 0;

extern "C" void RestoreTerminalAndStop(int number) {
  if (echoIsOff)
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  signal(number, SIG_DFL);
  raise(number);
}

class EchoOff {
 public:
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
      return;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &old_[i]);
    struct termios quiet = savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The Enter that ends the password still moves to a new line.
    quiet.c_lflag |= ECHONL;
    echoIsOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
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

// One line read byte by byte, so nothing after it is taken from the terminal.
bool ReadTerminalLine(std::string& line) {
  for (;;) {
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return !line.empty();
    if (c == '\n')
      return true;
    line += c;
  }
}

void DropLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace

void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

Expected<std::string> ReadPassword(bool fromStandardInput, std::istream& in) {
  std::string password;
  if (fromStandardInput) {
    std::getline(in, password);
    DropLineEnd(password);
    return password;
  }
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
  static constexpr char kPrompt[] = "JIS2 password: ";
  if (write(STDERR_FILENO, kPrompt, std::strlen(kPrompt)) < 0) {
    // Nothing to do: the operator is asked all the same.
  }
  ReadTerminalLine(password);
  DropLineEnd(password);
  return password;
}

}  // namespace krv::ctl
