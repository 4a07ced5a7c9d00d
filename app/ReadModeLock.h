// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "app/dialogs/QtJis2Dialogs.h"
#include "device/DeviceLink.h"
#include "files/Prompter.h"
#include "jis2lock/BuiltInPasswords.h"
#include "jis2lock/ReadModeChange.h"

namespace krv {

// The system-wide settings file of the application title "USB" (/etc/xdg/USB.ini on Linux,
// USB.ini in the common application data folder on Windows), where an administrator replaces
// the built-in password hashes (see BuiltInPasswords::FromSystemFile).
QString DefaultSystemSettingsFile();
// The shipped hashes with the replacements from `systemFile`, read afresh; a file that cannot be
// read leaves them with a problem, and no password matches.
BuiltInPasswords LoadBuiltInPasswords(const QString& systemFile);

// The read-mode lock as the main window uses it.
class ReadModeLock {
 public:
  ReadModeLock(QWidget* window, Prompter& prompter, PasswordEntry& entry);
  ReadModeLock(const ReadModeLock&) = delete;
  ReadModeLock& operator=(const ReadModeLock&) = delete;

  // "Change mode..." with the read-mode option (0 "Lock Off", 1 "Lock", -1 none) and the start
  // code's display text; the message-pane text only when the reader took the new read mode.
  std::optional<QString> ChangeReadMode(DeviceLink& usb, int readModeOption,
                                        const QString& startCode);

  // The real dialogs, whose whileShown hook tests may set.
  QtJis2Dialogs& RealDialogs() { return realDialogs_; }
  // Dialogs to use instead of the real ones; null puts the real ones back.
  void UseDialogs(Jis2Dialogs* dialogs) { dialogs_ = dialogs ? dialogs : &realDialogs_; }
  void SetSystemSettingsFile(const QString& path) { systemFile_ = path; }
  const QString& SystemSettingsFile() const { return systemFile_; }

 private:
  Prompter& prompter_;
  PasswordEntry& entry_;
  QtJis2Dialogs realDialogs_;
  Jis2Dialogs* dialogs_;
  QString systemFile_;
};

}  // namespace krv
