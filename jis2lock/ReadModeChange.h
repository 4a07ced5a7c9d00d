// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/DeviceLink.h"
#include "files/Prompter.h"
#include "jis2lock/BuiltInPasswords.h"
#include "jis2lock/Jis2PasswordStore.h"

namespace krv {

inline constexpr std::string_view kReadModeChangeFinished = "finish the change read mode.";
inline constexpr std::string_view kPasswordError = "Password Error!";
inline constexpr std::string_view kChangePasswordFailure = "Change password failure!";

// What the change-password dialog hands back when it has closed.
struct ChangePasswordEntry {
  bool accepted = false;
  std::string oldPassword;
  std::string newPassword;
};

// The read-mode lock's two modal dialogs. The window shows the real ones; tests put in dialogs
// that answer at once, so that nothing ever waits for an operator.
class Jis2Dialogs {
 public:
  virtual ~Jis2Dialogs() = default;
  // ReadModePasswordDialog: loads the current password into `store`, returns its bOK once it has
  // closed.
  virtual bool ShowPasswordDialog(Jis2PasswordStore& store) = 0;
  // ChangePasswordDialog, empty.
  virtual ChangePasswordEntry ShowChangePasswordDialog() = 0;
};

// The password dialog's "Password :" sequence once that dialog has closed: the change-password
// dialog until a change succeeds or the operator cancels, with "Change password failure!" after
// each failed change.
void RunPasswordChange(Jis2Dialogs& dialogs, Jis2PasswordStore& store, Prompter& prompter);

// What the read-mode lock needs from the program around it.
struct Jis2LockHost {
  Prompter& prompter;
  PasswordEntry& entry;
  const BuiltInPasswords& builtIns;
  Jis2Dialogs& dialogs;
};

// The flag of the selected read-mode option: 1 for "Lock" (option 1), 0 for "Lock Off" (option
// 0) and for no selection.
std::uint8_t ReadModeFlag(int readModeOption);
// String setting 13 as the reader keeps it: the flag's character, then the start code as reader
// text.
std::string ReadModeSettingText(int readModeOption, std::string_view startCode);

// Why no password can be checked now, as the operator is told: the cryptography library is
// unusable, or the per-user store or the administrator's file exists but cannot be read. Empty
// when the password can be checked.
std::string LockProblem(const PasswordEntry& entry, const BuiltInPasswords& builtIns);

// "Change mode...": asks for the password and, when it is accepted, writes string setting 13.
// Returns the message-pane text only when the reader took the setting. A start code the reader
// cannot keep, and a password that cannot be checked (LockProblem), are refused in a box before
// the password is asked for, and a failed write is told in a box;
// a cancelled dialog or a refused password (answered by the dialog) returns nullopt too.
std::optional<std::string> ChangeReadMode(DeviceLink& usb, const Jis2LockHost& host,
                                          int readModeOption, std::string_view startCode);

}  // namespace krv
