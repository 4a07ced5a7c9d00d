// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace krv::e2e {

// The hidraw node ("/dev/hidrawN") of the HID device with these IDs, as sysfs lists it, once the
// node exists; nullopt while there is none.
std::optional<std::string> FindHidrawNode(std::uint16_t vendorId, std::uint16_t productId);

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// The virtual reader as a process the test can pull out (stop) and plug in (start) again.
class VirtualReaderProcess {
 public:
  VirtualReaderProcess(std::string program, std::string logPath)
      : program_(std::move(program)), logPath_(std::move(logPath)) {}
  ~VirtualReaderProcess();
  VirtualReaderProcess(const VirtualReaderProcess&) = delete;
  VirtualReaderProcess& operator=(const VirtualReaderProcess&) = delete;

  // Takes over an instance that someone else started.
  void adopt(pid_t pid) { pid_ = pid; }
  // Starts an instance with these arguments, its output appended to the log, and waits for its
  // node to appear.
  bool start(const std::vector<std::string>& args, std::string& error);
  // SIGTERM, then waits until the device is gone; an instance of our own must also have exited
  // with status 0, which it does only after destroying the device cleanly.
  bool stop(std::string& error);
  // Sends the running instance a signal (SIGUSR1 makes it type).
  bool signal(int number) const;

 private:
  std::string program_;
  std::string logPath_;
  pid_t pid_ = -1;
  bool ownChild_ = false;
};

}  // namespace krv::e2e
