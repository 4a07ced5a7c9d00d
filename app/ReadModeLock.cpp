// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReadModeLock.h"

#include "files/UserStore.h"

namespace krv {

// Carries the main window's read-mode command to the lock code: each change loads the password
// hashes, bundles them with the prompter, password entry and current dialogs, and converts text
// between Qt and standard strings.
QString DefaultSystemSettingsFile() {
  return QString::fromStdString(SystemStoreFile());
}

BuiltInPasswords LoadBuiltInPasswords(const QString& systemFile) {
  return BuiltInPasswords::FromSystemFile(systemFile.toStdString());
}

// dialogs_ points into this very object, so a copy would use the original's dialogs.
ReadModeLock::ReadModeLock(QWidget* window, Prompter& prompter, PasswordEntry& entry)
    : prompter_(prompter),
      entry_(entry),
      realDialogs_(window, prompter),
      dialogs_(&realDialogs_),
      systemFile_(DefaultSystemSettingsFile()) {}

std::optional<QString> ReadModeLock::ChangeReadMode(DeviceLink& usb, int readModeOption,
                                                    const QString& startCode) {
  // Loaded per call, so a path set through SetSystemSettingsFile counts from the next change.
  const BuiltInPasswords builtIns = LoadBuiltInPasswords(systemFile_);
  const Jis2LockHost host{prompter_, entry_, builtIns, *dialogs_};
  // Unqualified, the name would find this member instead of the free function.
  const std::optional<std::string> pane =
      krv::ChangeReadMode(usb, host, readModeOption, startCode.toStdString());
  if (!pane)
    return std::nullopt;
  return QString::fromStdString(*pane);
}

}  // namespace krv
