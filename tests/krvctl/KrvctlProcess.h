// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace krv::ctl::test {

// What the operator sees of one run: the exit status and the two streams.
struct Finished {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  std::vector<std::string> OutLines() const;
};

struct RunOptions {
  std::string input;                       // standard input; closed after it
  std::map<std::string, std::string> env;  // added to the test's own environment
  std::string program;                     // another copy of krvctl; empty: the built one
#ifndef _WIN32
  bool terminalInput = false;  // standard input is a pseudo-terminal
  // Standard output is a pseudo-terminal (without the line ends turned into CR LF), whose
  // output is `out`.
  bool terminalOutput = false;
  // Standard output is this file, opened for writing (such as /dev/full); `out` stays empty.
  std::string outputFile;
  // Standard output is a pipe that nobody reads any more, as `| head` leaves it.
  bool outputClosed = false;
  // SIGPIPE is ignored, as a program started by one that ignores it inherits.
  bool brokenPipeIgnored = false;
  // When the tests run as root, krvctl runs as the unprivileged user "nobody" (65534), for whom
  // file permissions count.
  bool asOrdinaryUser = false;
#endif
};

// Runs the built krvctl with these arguments and waits for it.
Finished RunKrvctl(const std::vector<std::string>& arguments, const RunOptions& options = {});

// A krvctl that keeps running (watch), read line by line while it runs.
class KrvctlProcess {
 public:
  KrvctlProcess(const std::vector<std::string>& arguments, const RunOptions& options = {});
  ~KrvctlProcess();
  KrvctlProcess(const KrvctlProcess&) = delete;
  KrvctlProcess& operator=(const KrvctlProcess&) = delete;

  // The next line of standard output, or nullopt when none came within the timeout.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // On Windows SIGINT is a Ctrl+C in the program's console, and any other number ends it.
  void Signal(int number);
  // Waits until standard error holds `text`; false when it did not come within the timeout.
  bool WaitForError(const std::string& text, std::chrono::milliseconds timeout);
#ifndef _WIN32
  // Typed at the pseudo-terminal (with RunOptions::terminalInput).
  void Type(const std::string& text);
  // Everything the pseudo-terminal has shown so far: the echo of what was typed.
  std::string TerminalShows();
#endif
  // Waits for the end; what was not read by ReadLine is in `out`.
  Finished Wait();

 private:
  // Reads what is there, waiting at most `timeout`; false once both streams have ended.
  bool Pump(std::chrono::milliseconds timeout);

#ifdef _WIN32
  // The process, and the threads that read its two pipes into the buffers.
  struct Windows;
  std::unique_ptr<Windows> windows_;
#else
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int terminal_ = -1;  // the pseudo-terminal's controlling side, when there is one
#endif
  std::string outBuffer_;
  std::string errBuffer_;
};

}  // namespace krv::ctl::test
