#include "tests/krvctl/KrvctlProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#ifndef KRVCTL_PROGRAM
#error "KRVCTL_PROGRAM must name the built krvctl"
#endif

namespace krv::ctl::test {
namespace {

void WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    written += static_cast<std::size_t>(n);
  }
}

// Appends what the descriptor holds; false at its end.
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

std::vector<std::string> Finished::OutLines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    lines.push_back(out.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return lines;
}

KrvctlProcess::KrvctlProcess(const std::vector<std::string>& arguments, const RunOptions& options) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  int terminalChild = -1;
  if (options.terminalInput &&
      ::openpty(&terminal_, &terminalChild, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (terminalChild >= 0) {
      ::setsid();
      ::ioctl(terminalChild, TIOCSCTTY, 0);
      ::dup2(terminalChild, 0);
    } else {
      ::dup2(in[0], 0);
    }
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
    if (options.asOrdinaryUser && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(126);
    }
    std::vector<char*> argv;
    static std::string program = KRVCTL_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (terminalChild >= 0)
    ::close(terminalChild);
  WriteAll(terminal_ >= 0 ? terminal_ : in[1], options.input);
  ::close(in[1]);
  out_ = out[0];
  err_ = err[0];
}

KrvctlProcess::~KrvctlProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {out_, err_, terminal_}) {
    if (fd >= 0)
      ::close(fd);
  }
}

bool KrvctlProcess::Pump(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  const nfds_t count = 2;
  if (out_ < 0 && err_ < 0)
    return false;
  if (::poll(fds, count, static_cast<int>(timeout.count())) <= 0)
    return true;
  for (pollfd& p : fds) {
    if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
      continue;
    std::string& into = p.fd == out_ ? outBuffer_ : errBuffer_;
    if (!Drain(p.fd, into)) {
      ::close(p.fd);
      (p.fd == out_ ? out_ : err_) = -1;
    }
  }
  return out_ >= 0 || err_ >= 0;
}

std::optional<std::string> KrvctlProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::size_t end = outBuffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = outBuffer_.substr(0, end);
      outBuffer_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Pump(std::min(left, std::chrono::milliseconds(50))))
      return std::nullopt;
  }
}

bool KrvctlProcess::WaitForError(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (errBuffer_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Pump(std::min(left, std::chrono::milliseconds(50))))
      return errBuffer_.find(text) != std::string::npos;
  }
  return true;
}

void KrvctlProcess::Type(const std::string& text) {
  WriteAll(terminal_, text);
}

std::string KrvctlProcess::TerminalShows() {
  std::string shown;
  pollfd p{terminal_, POLLIN, 0};
  while (terminal_ >= 0 && ::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
    if (!Drain(terminal_, shown))
      break;
  }
  return shown;
}

void KrvctlProcess::Signal(int number) {
  ::kill(pid_, number);
}

Finished KrvctlProcess::Wait() {
  while (Pump(std::chrono::milliseconds(1000))) {
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  Finished finished;
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  finished.out = std::move(outBuffer_);
  finished.err = std::move(errBuffer_);
  // In a sanitizer build a finding ends the program with a status a test may expect anyway.
  for (const char* report : {"Sanitizer", "runtime error:"}) {
    if (finished.err.find(report) != std::string::npos)
      ADD_FAILURE() << "krvctl reported a sanitizer finding:\n" << finished.err;
  }
  return finished;
}

Finished RunKrvctl(const std::vector<std::string>& arguments, const RunOptions& options) {
  KrvctlProcess process(arguments, options);
  return process.Wait();
}

}  // namespace krv::ctl::test
