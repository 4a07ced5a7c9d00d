// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "device/HidPlatform.h"
#include "device/ReaderDirectory.h"
#include "tools/krvctl/Failure.h"

namespace krv::ctl {

// Where a command finds its readers and sends its reports: the machine's HID devices, or the
// simulated readers of a state file.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual ReaderDirectory& directory() = 0;
  virtual HidPlatform& platform() = 0;
  // watch is about to look for readers again.
  virtual void NextPoll() {}
  // The simulated readers' memory goes back to the state file: after each command, and in watch
  // after each reader, so that a program ended by a signal has lost nothing it did.
  virtual Status Save() { return std::nullopt; }
  // Why Save could not keep what the readers will be sent, checked before the first report goes
  // out; nullopt when it could.
  virtual Status CheckSaveable() const { return std::nullopt; }
  // How long a reader that has just appeared may stay unopenable before it counts as failed:
  // the system hands a new device node to the user a moment after it appears.
  virtual unsigned SettleMilliseconds() const = 0;
};

// The simulated readers when `simulatedState` names a state file, the machine's otherwise.
Expected<std::unique_ptr<Backend>> OpenBackend(const std::optional<std::string>& simulatedState);

}  // namespace krv::ctl
