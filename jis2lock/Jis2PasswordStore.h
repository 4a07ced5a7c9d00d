// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "files/IniFile.h"
#include "files/Prompter.h"
#include "jis2lock/BuiltInPasswords.h"
#include "jis2lock/PasswordScrambling.h"

namespace krv {

inline constexpr std::string_view kPasswordNotStored =
    "The new password could not be saved in your settings file, so the password is unchanged. "
    "Check that the settings folder can be written, then try again.";
inline constexpr std::string_view kJis2MessageCaption = "USB";
inline constexpr std::string_view kPasswordFormatError = "Password format error!";

// The per-user entry that holds the scrambled JIS2 password (section "KeyCode", key "JIS2PWD").
class PasswordEntry {
 public:
  virtual ~PasswordEntry() = default;
  // The entry's text, nothing when there is none, or why the store cannot be read.
  virtual StoredText Read() const = 0;
  // False when the entry could not be kept.
  virtual bool Write(const std::string& scrambled) = 0;
};

// The JIS2 password in force and its rules: which texts open the read-mode change, and how the
// password is changed. One lives for one use of the password dialog.
class Jis2PasswordStore {
 public:
  enum class Source {
    Default,          // nothing stored: the default password applies
    Stored,           // the stored entry decoded
    Unreadable,       // an entry the program cannot have written: no current password at all
    StoreUnreadable,  // the store itself cannot be read: no password opens the lock
  };

  Jis2PasswordStore(PasswordEntry& entry, const BuiltInPasswords& builtIns, Prompter& prompter,
                    RandomSource& random = SystemRandom());

  // Reads the stored entry afresh. An entry that does not decode is not taken for "nothing
  // stored": falling back to the well-known default would let a damaged or hand-edited entry
  // lower the lock. Until a change replaces it, only the master password opens the lock.
  void LoadCurrentPassword();
  // A store that cannot be read is not "nothing stored" either: the default password would then
  // open a lock the operator had given a password of their own.
  Source CurrentSource() const { return source_; }
  // Why the store cannot be read, while the source is StoreUnreadable.
  const std::string& StoreProblem() const { return storeProblem_; }

  // The password dialog's rule: 1 to 8 characters, and the current password in its exact case
  // or the master password in any case.
  bool AcceptsReadModePassword(std::string_view typed) const;

  // Checks, in this order: the format of both ("Password format error!" and false), equal texts
  // (true with nothing changed), the old password (current or master, exact case), and that the
  // new one survives scrambling. On success stores the new password and makes it current; when
  // the store cannot keep it, says so and nothing changes.
  bool ChangePassword(std::string_view oldPwd, std::string_view newPwd);

 private:
  bool IsCurrentPassword(std::string_view typed) const;

  PasswordEntry& entry_;
  const BuiltInPasswords& builtIns_;
  Prompter& prompter_;
  RandomSource& random_;
  Source source_ = Source::Default;
  // The current password when it is a stored one; the default password exists only as a hash.
  std::string currentPassword_;
  std::string storeProblem_;
};

// 1 to 8 characters.
bool IsPasswordFormat(std::string_view password);

}  // namespace krv
