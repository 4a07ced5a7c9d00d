// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace krv::ctl {

// The exit status of every command, so that scripts can tell what went wrong without reading
// the messages. The numbers are part of the tool's interface: never renumber them.
enum class ExitCode : int {
  Ok = 0,
  Differs = 1,         // verify: reader and file disagree; watch: at least one reader failed;
                       // check: the layout cannot type every character as itself
  Usage = 2,           // the arguments are wrong, or several readers need --device
  NotFound = 3,        // no reader attached, or --device names none
  NoAccess = 4,        // a reader is attached but cannot be opened (permission, busy, failing)
  ExchangeFailed = 5,  // a report to or from the reader failed, or it was unplugged meanwhile
  FileProblem = 6,  // a settings or layout file cannot be read, has an error, or cannot be written
  PasswordRefused = 7,      // set-read-mode: the password was not accepted
  StateFile = 8,            // --simulated: the state file cannot be read or written
  PasswordUncheckable = 9,  // set-read-mode: the password store or the administrator's file
                            // exists but cannot be read, so no password can be checked
  Interrupted = 130,        // ended by Ctrl+C before the work was done
};

inline int ExitStatus(ExitCode code) {
  return static_cast<int>(code);
}

// What went wrong and what to do about it, in one message for the operator.
struct Failure {
  ExitCode code = ExitCode::Ok;
  std::string message;
};

// A value or the failure that prevented it.
template <typename T>
class Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  Expected(Failure failure) : failure_(std::move(failure)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const Failure& failure() const { return failure_; }

 private:
  std::optional<T> value_;
  Failure failure_;
};

// For steps that give nothing back but may fail.
using Status = std::optional<Failure>;

}  // namespace krv::ctl
