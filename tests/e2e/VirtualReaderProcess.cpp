// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/VirtualReaderProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "device/DeviceLink.h"
#include "device/HidrawPlatform.h"

// Starts, signals and stops the virtual reader program for the end-to-end tests, and judges its
// state from outside by whether a matching hidraw node exists. Starting refuses a node that is
// already there, spawns the program, then polls for the node; stopping ends the process, then
// polls until the node is gone. The process id and the ownership flag decide whether the process
// is also reaped here.
extern char** environ;

namespace krv::e2e {
namespace {

constexpr std::chrono::seconds kDeviceTimeout{20};

// IDs 0x1234 and 0x00AB give "HID_ID=0003:00001234:000000AB", 29 characters, which fits the buffer
// with its terminator.
std::string HidId(std::uint16_t vendorId, std::uint16_t productId) {
  char text[32];
  std::snprintf(text, sizeof text, "HID_ID=0003:%08X:%08X", vendorId, productId);
  return text;
}

bool ReaderNodePresent() {
  return FindHidrawNode(ReaderVendorId, ReaderProductId).has_value();
}

}  // namespace

std::optional<std::string> FindHidrawNode(std::uint16_t vendorId, std::uint16_t productId) {
  const std::string wanted = HidId(vendorId, productId);
  for (const std::string& node : HidrawPlatform::ListNodes("/sys/class/hidraw")) {
    std::ifstream uevent("/sys/class/hidraw/" + node + "/device/uevent");
    for (std::string line; std::getline(uevent, line);) {
      const std::string path = "/dev/" + node;
      // Both the sysfs entry and the /dev node must exist; the second may come later. F_OK does
      // not check permission to open it.
      if (line == wanted && ::access(path.c_str(), F_OK) == 0)
        return path;
    }
  }
  return std::nullopt;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so even a zero timeout tests it once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

VirtualReaderProcess::~VirtualReaderProcess() {
  if (ownChild_ && pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool VirtualReaderProcess::start(const std::vector<std::string>& args, std::string& error) {
  // A node left from before would satisfy the wait below at once.
  if (ReaderNodePresent()) {
    error = "a reader is still plugged in";
    return false;
  }
  std::vector<std::string> words = {program_};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must stay unchanged until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath_.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself.
  if (failed != 0) {
    error = "cannot start " + program_ + ": " + std::strerror(failed);
    return false;
  }
  pid_ = pid;
  // Set before the wait, so that after a timeout stop() or the destructor can still end the child.
  ownChild_ = true;
  if (!WaitUntil(ReaderNodePresent, kDeviceTimeout)) {
    error = "the virtual reader's hidraw node did not appear (see " + logPath_ + ")";
    return false;
  }
  return true;
}

bool VirtualReaderProcess::stop(std::string& error) {
  if (pid_ <= 0 || ::kill(pid_, SIGTERM) != 0) {
    error = "no virtual reader to stop";
    return false;
  }
  if (ownChild_) {
    int status = 0;
    const bool exited =
        WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, kDeviceTimeout);
    if (!exited) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    // The child is reaped by now, and its number may be reused, so the destructor must not signal
    // it.
    ownChild_ = false;
    pid_ = -1;
    // After a forced kill status is still 0, which would read as a clean exit; exited tells the
    // two apart.
    if (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      error = "the virtual reader did not stop cleanly";
      return false;
    }
  }
  pid_ = -1;
  if (!WaitUntil([] { return !ReaderNodePresent(); }, kDeviceTimeout)) {
    error = "the reader's hidraw node stayed after the virtual reader was stopped";
    return false;
  }
  return true;
}

// Without the check, kill() would take -1 as every process it may signal.
bool VirtualReaderProcess::signal(int number) const {
  return pid_ > 0 && ::kill(pid_, number) == 0;
}

}  // namespace krv::e2e
