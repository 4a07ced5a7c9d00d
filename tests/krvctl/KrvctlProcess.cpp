// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/krvctl/KrvctlProcess.h"

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// In a sanitizer build a finding ends the program with a status a test may expect anyway.
void CheckForSanitizerFindings(const Finished& finished) {
  // AddressSanitizer and its relatives head their reports with a name ending in the first text,
  // and the undefined behaviour checks print the second. ADD_FAILURE marks the test as failed but
  // lets it go on.
  for (const char* report : {"Sanitizer", "runtime error:"}) {
    if (finished.err.find(report) != std::string::npos)
      ADD_FAILURE() << "krvctl reported a sanitizer finding:\n" << finished.err;
  }
}

}  // namespace

// A newline ends a line rather than separating two: "a\nb\n" and "a\nb" both give a and b, "a\n\n"
// gives a and an empty line, and empty output gives no lines.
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

// Takes one line off the front of the buffer, without its newline: from "a\nb" it returns a and
// leaves b. An unfinished line stays buffered, so a later call or Wait still gets it.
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
    // Pump waits 50 ms at most, so the buffer and the deadline are looked at again even when
    // nothing arrives.
    if (left.count() <= 0 || !Pump(std::min(left, std::chrono::milliseconds(50))))
      return std::nullopt;
  }
}

// Only looks at the buffer and removes nothing: Wait still returns the text, and a second call for
// the same text succeeds at once.
bool KrvctlProcess::WaitForError(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (errBuffer_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The last Pump can bring the text and report the end of both streams in one call, hence the
    // second search before giving up.
    if (left.count() <= 0 || !Pump(std::min(left, std::chrono::milliseconds(50))))
      return errBuffer_.find(text) != std::string::npos;
  }
  return true;
}

Finished RunKrvctl(const std::vector<std::string>& arguments, const RunOptions& options) {
  KrvctlProcess process(arguments, options);
  return process.Wait();
}

#ifdef _WIN32

namespace {

// The first call only measures, the second converts. The length is passed explicitly, so no
// terminating null is counted. Empty text returns early because MultiByteToWideChar treats a
// length of 0 as an error.
std::wstring Wide(const std::string& text) {
  if (text.empty())
    return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// One argument as the C runtime's parser splits the command line: quotes around it, backslashes
// doubled where a quote follows them.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows what they mean. Before a quote, n
    // of them become 2n+1: one backslash and a quote come out as three backslashes and the quote.
    // Before any other character they stay as they are.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows here, so trailing backslashes are doubled too; otherwise the last
  // one would escape that quote and the next argument would run into this one.
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// The test's own environment with `changes` replacing or adding variables, as CreateProcessW
// takes it: NAME=VALUE strings one after another, an empty one at the end.
std::wstring Environment(const std::map<std::string, std::string>& changes) {
  std::map<std::wstring, std::wstring> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
      const std::wstring text = entry;
      // A name starts after the first character, so that the drive variables ("=C:") stay whole.
      const std::size_t equals = text.find(L'=', 1);
      if (equals != std::wstring::npos)
        variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  // Applied after the inherited variables, so that a change wins over an inherited value of the
  // same name.
  for (const auto& [name, value] : changes) variables[Wide(name)] = Wide(value);
  std::wstring block;
  for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
  return block + L'\0';
}

}  // namespace

// Shared by the test's thread and the two reader threads. The mutex guards out, err and the two
// ended flags. The readers keep a reference to this object, so they must be joined before it is
// destroyed.
struct KrvctlProcess::Windows {
  HANDLE process = nullptr;
  DWORD id = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::string out;  // read from the pipes, not yet taken by Pump
  std::string err;
  bool outEnded = false;
  bool errEnded = false;
  std::thread outReader;
  std::thread errReader;

  // Body of a reader thread, which owns the pipe handle and closes it. ReadFile blocks without the
  // mutex held, so a quiet stream never holds up Pump. The ended flag is set after the last
  // append, so whoever sees it also finds all the data.
  void Read(HANDLE pipe, std::string& into, bool& ended) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      const std::lock_guard lock(mutex);
      into.append(buffer, got);
      changed.notify_all();
    }
    CloseHandle(pipe);
    const std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
  }
};

KrvctlProcess::KrvctlProcess(const std::vector<std::string>& arguments, const RunOptions& options)
    : windows_(std::make_unique<Windows>()) {
  // The pipes are made inheritable at both ends, and the test's ends are then taken out again. If
  // krvctl inherited the writing end of its own input, it would never see that input end.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in[2], out[2], err[2];
  if (!CreatePipe(&in[0], &in[1], &inheritable, 0) ||
      !CreatePipe(&out[0], &out[1], &inheritable, 0) ||
      !CreatePipe(&err[0], &err[1], &inheritable, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // The test's ends stay with the test.
  for (HANDLE own : {in[1], out[0], err[0]}) SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);

  std::wstring commandLine =
      Quoted(Wide(options.program.empty() ? std::string(KRVCTL_PROGRAM) : options.program));
  for (const std::string& a : arguments) commandLine += L" " + Quoted(Wide(a));
  std::wstring environment = Environment(options.env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in[0];
  startup.hStdOutput = out[1];
  startup.hStdError = err[1];
  PROCESS_INFORMATION started{};
  // A console of its own without a window, so that Ctrl+C can be sent to it (see Signal); its
  // standard streams are the pipes all the same. Wine now and then refuses a start with
  // ERROR_INTERNAL_ERROR while another process of the test ends; a second try starts it.
  BOOL created = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Handle
    // inheritance must be on for the standard streams given in startup to reach the new process.
    created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                             nullptr, &startup, &started);
    error = GetLastError();
    if (created || error != ERROR_INTERNAL_ERROR)
      break;
    Sleep(100);
  }
  // As long as the test held the writing ends of out and err, the readers would never see those
  // pipes end, and Wait would not return.
  for (HANDLE child : {in[0], out[1], err[1]}) CloseHandle(child);
  if (!created) {
    for (HANDLE own : {in[1], out[0], err[0]}) CloseHandle(own);
    throw std::runtime_error("CreateProcessW failed: error " + std::to_string(error));
  }
  CloseHandle(started.hThread);
  windows_->process = started.hProcess;
  windows_->id = started.dwProcessId;
  Windows& w = *windows_;
  // Both readers run before any input is written. A program that prints a lot before it reads its
  // input would otherwise fill its output pipe and stop, with the test stuck in WriteFile.
  w.outReader = std::thread([&w, pipe = out[0]] { w.Read(pipe, w.out, w.outEnded); });
  w.errReader = std::thread([&w, pipe = err[0]] { w.Read(pipe, w.err, w.errEnded); });
  std::size_t written = 0;
  while (written < options.input.size()) {
    DWORD n = 0;
    if (!WriteFile(in[1], options.input.data() + written,
                   static_cast<DWORD>(options.input.size() - written), &n, nullptr) ||
        n == 0) {
      // The program may end or close its input without reading everything; the rest is dropped and
      // the constructor does not fail.
      break;
    }
    written += n;
  }
  // Gives the program the end of its input.
  CloseHandle(in[1]);
}

KrvctlProcess::~KrvctlProcess() {
  Windows& w = *windows_;
  // Null after Wait, which has then closed the handle; a process nobody waited for is ended here.
  if (w.process) {
    TerminateProcess(w.process, 137);
    WaitForSingleObject(w.process, INFINITE);
    CloseHandle(w.process);
  }
  // The pipes end with the process, and the readers with them.
  if (w.outReader.joinable())
    w.outReader.join();
  if (w.errReader.joinable())
    w.errReader.join();
}

bool KrvctlProcess::Pump(std::chrono::milliseconds timeout) {
  Windows& w = *windows_;
  std::unique_lock lock(w.mutex);
  // Wakes for new data, for the end of both streams, or at the timeout. Once both have ended it
  // returns at once.
  w.changed.wait_for(lock, timeout, [&] {
    return !w.out.empty() || !w.err.empty() || (w.outEnded && w.errEnded);
  });
  outBuffer_ += w.out;
  errBuffer_ += w.err;
  w.out.clear();
  w.err.clear();
  // False means that nothing more can come: what was read before the end has just been moved into
  // the buffers.
  return !(w.outEnded && w.errEnded);
}

void KrvctlProcess::Signal(int number) {
  Windows& w = *windows_;
  if (number != SIGINT) {
    // The exit code follows the POSIX side's convention of 128 plus the signal number, so signal
    // 15 gives 143 on both.
    TerminateProcess(w.process, 128 + static_cast<UINT>(number));
    return;
  }
  // Ctrl+C goes to every process of a console: the test joins krvctl's console for as long as it
  // takes to send it, and ignores Ctrl+C itself from then on.
  FreeConsole();
  if (!AttachConsole(w.id)) {
    ADD_FAILURE() << "cannot attach to krvctl's console: error " << GetLastError();
    return;
  }
  SetConsoleCtrlHandler(nullptr, TRUE);
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
    ADD_FAILURE() << "cannot send Ctrl+C: error " << GetLastError();
  FreeConsole();
}

Finished KrvctlProcess::Wait() {
  Windows& w = *windows_;
  // Reads until both streams end, and only then asks for the exit code. The result holds only the
  // output ReadLine has not already taken.
  while (Pump(std::chrono::milliseconds(1000))) {
  }
  WaitForSingleObject(w.process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(w.process, &code);
  CloseHandle(w.process);
  w.process = nullptr;
  Finished finished;
  finished.status = static_cast<int>(code);
  finished.out = std::move(outBuffer_);
  finished.err = std::move(errBuffer_);
  CheckForSanitizerFindings(finished);
  return finished;
}

#else

namespace {

// Carries on after partial writes and interruptions. Any other failure ends it silently, with the
// rest of the text unsent.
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
  // One read per call, meant to follow a poll that reported something. An interrupted read counts
  // as still open, while 0 bytes or an error such as EIO counts as the end.
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

KrvctlProcess::KrvctlProcess(const std::vector<std::string>& arguments, const RunOptions& options) {
  // O_CLOEXEC closes the originals at execv, while the copies dup2 makes on 0, 1 and 2 stay open.
  // The program therefore holds no stray end that would keep a pipe from ending.
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::string program = options.program.empty() ? std::string(KRVCTL_PROGRAM) : options.program;
  int terminalChild = -1;
  if (options.terminalInput &&
      ::openpty(&terminal_, &terminalChild, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  int outputTerminal = -1;
  int outputChild = -1;
  if (options.terminalOutput) {
    // Raw mode keeps the terminal from turning each newline into a carriage return and newline, so
    // the output reads the same as through a pipe.
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&outputTerminal, &outputChild, nullptr, &raw, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    ::fcntl(outputTerminal, F_SETFD, FD_CLOEXEC);
    ::fcntl(outputChild, F_SETFD, FD_CLOEXEC);
  }
  int outputFile = -1;
  if (!options.outputFile.empty()) {
    outputFile = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (outputFile < 0)
      throw std::runtime_error("the output file cannot be opened");
  }
  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  // The child leaves this block only through execv or _exit. _exit skips the exit handlers and
  // buffered output copied from the test process.
  if (pid_ == 0) {
    // A new session has no controlling terminal, so the pseudo terminal can become it and act as
    // the one the program was started from.
    if (terminalChild >= 0) {
      ::setsid();
      ::ioctl(terminalChild, TIOCSCTTY, 0);
      ::dup2(terminalChild, 0);
    } else {
      ::dup2(in[0], 0);
    }
    ::dup2(outputChild >= 0 ? outputChild : outputFile >= 0 ? outputFile : out[1], 1);
    // A pipe whose reading end is already closed replaces standard output, so writing to it raises
    // SIGPIPE, or fails with EPIPE where the signal is ignored; an ignored signal stays ignored
    // across execv.
    int unread[2];
    if (options.outputClosed && ::pipe(unread) == 0) {
      ::close(unread[0]);
      ::dup2(unread[1], 1);
    }
    if (options.brokenPipeIgnored)
      ::signal(SIGPIPE, SIG_IGN);
    ::dup2(err[1], 2);
    // Set after the fork, so the test's own environment stays unchanged.
    for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
    // Groups go first and the user last, because after setuid the process may no longer change the
    // others. If a step fails, the child exits with 126 instead of running the program as root.
    if (options.asOrdinaryUser && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(126);
    }
    std::vector<char*> argv;
    argv.push_back(program.data());
    // execv wants pointers to writable strings. The copies are complete before any pointer is
    // taken, so none is left dangling by a reallocation.
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(err[1]);
  if (terminalChild >= 0)
    ::close(terminalChild);
  // The reading side reports the end only when every copy of this side is closed, the test's
  // included.
  if (outputChild >= 0)
    ::close(outputChild);
  if (outputFile >= 0)
    ::close(outputFile);
  // Piped input ends when the pipe is closed below. A terminal stays open, so Type can send more
  // later.
  WriteAll(terminal_ >= 0 ? terminal_ : in[1], options.input);
  ::close(in[1]);
  ::close(out[1]);
  if (outputTerminal >= 0) {
    // Read as standard output is; it ends (EIO) once the program has closed its side.
    ::close(out[0]);
    out_ = outputTerminal;
  } else {
    // When standard output goes to a file or to the closed pipe, nobody writes here; the pipe
    // simply ends and out stays empty.
    out_ = out[0];
  }
  err_ = err[0];
}

KrvctlProcess::~KrvctlProcess() {
  // Wait sets pid_ to -1. The check matters, since kill with -1 would signal every process the
  // user may signal.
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
  // poll skips negative descriptors, so a stream that has already ended needs no special case.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  const nfds_t count = 2;
  if (out_ < 0 && err_ < 0)
    return false;
  // A timeout or an interrupted poll says nothing about the streams, so they count as still open.
  if (::poll(fds, count, static_cast<int>(timeout.count())) <= 0)
    return true;
  for (pollfd& p : fds) {
    // A hang-up can arrive with data still unread. The descriptor is therefore read on, one block
    // per call, until Drain reports the end.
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

void KrvctlProcess::Type(const std::string& text) {
  WriteAll(terminal_, text);
}

// Collects what appeared on the input terminal, including the echo of typed text unless echo is
// off. It returns after 100 ms without anything new, so each call takes at least that long while
// the terminal is open.
std::string KrvctlProcess::TerminalShows() {
  std::string shown;
  pollfd p{terminal_, POLLIN, 0};
  while (terminal_ >= 0 && ::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
    if (!Drain(terminal_, shown))
      break;
  }
  return shown;
}

// Must be called before Wait, which leaves pid_ at -1.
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
  // A program ended by a signal gets 128 plus its number, as in a shell: SIGINT, which is 2, gives
  // 130.
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  finished.out = std::move(outBuffer_);
  finished.err = std::move(errBuffer_);
  CheckForSanitizerFindings(finished);
  return finished;
}

#endif

}  // namespace krv::ctl::test
