// SPDX-License-Identifier: GPL-3.0-or-later
#include "jis2lock/ReadModeChange.h"

#include "jis2lock/Pbkdf2.h"
#include "notation/CodePage.h"
#include "notation/KeyNotation.h"
#include "settings/StringSettings.h"

namespace krv {

// A cancelled dialog ends the loop before the store is asked to change anything. After a failure
// the dialog is built anew, so both passwords are typed again.
void RunPasswordChange(Jis2Dialogs& dialogs, Jis2PasswordStore& store, Prompter& prompter) {
  for (;;) {
    const ChangePasswordEntry entry = dialogs.ShowChangePasswordDialog();
    if (!entry.accepted || store.ChangePassword(entry.oldPassword, entry.newPassword))
      return;
    prompter.MessageBox(std::string(kChangePasswordFailure), std::string(kJis2MessageCaption),
                        MessageIcon::None, MessageButtons::Ok);
  }
}

// Every value but 1 gives 0, for instance -1 or 2.
std::uint8_t ReadModeFlag(int readModeOption) {
  return readModeOption == 1 ? 1 : 0;
}

// The flag is the raw byte 0 or 1, not the digit. With option 0 the text therefore begins with a
// NUL, which std::string counts but a C string would end at.
std::string ReadModeSettingText(int readModeOption, std::string_view startCode) {
  std::string readerStart;
  DisplayToReaderText(startCode, readerStart);
  return static_cast<char>(ReadModeFlag(readModeOption)) + readerStart;
}

// Reports the first problem found, in the order library, user's entry, administrator's file.
std::string LockProblem(const PasswordEntry& entry, const BuiltInPasswords& builtIns) {
  if (const std::string crypto = PasswordCryptoProblem(); !crypto.empty()) {
    return "The password could not be checked because the system's cryptography library is "
           "unusable (" +
           crypto +
           "). Nothing was sent to the reader. Reinstall the system's OpenSSL 3 library (the "
           "package libssl3 on Debian and Ubuntu), then try again.";
  }
  // The built-in passwords' problem is looked at only when the user's entry was read without one.
  std::string store = entry.Read().problem;
  if (store.empty())
    store = builtIns.problem;
  if (!store.empty()) {
    return "The JIS2 password could not be checked: " + store +
           " Nothing was sent to the reader. Repair it or make it readable again (or ask your "
           "administrator to), then try again.";
  }
  return {};
}

// The order matters: whatever can be refused without the operator's password is refused first, and
// the reader is written to only after the dialog has accepted one. Each early return leaves the
// reader unchanged, except that a failed write is known only by its result.
std::optional<std::string> ChangeReadMode(DeviceLink& usb, const Jis2LockHost& host,
                                          int readModeOption, std::string_view startCode) {
  const auto tell = [&host](const std::string& text) {
    host.prompter.MessageBox(text, std::string(kJis2MessageCaption), MessageIcon::Exclamation,
                             MessageButtons::Ok);
  };
  const std::string setting = ReadModeSettingText(readModeOption, startCode);
  // The converted bytes serve only to check the characters and the length; the write below is
  // given the UTF-8 text.
  const std::optional<std::vector<std::uint8_t>> bytes = codepage::FromUtf8(setting);
  if (!bytes) {
    tell(
        "The start code holds a character the reader cannot keep. Nothing was sent to the "
        "reader.");
    return std::nullopt;
  }
  // Cut to one report, the start code would silently lose its end.
  if (bytes->size() > kMaxStringSettingLength) {
    // The limit covers the whole setting, and its first byte is the flag, so the start code has
    // one character less.
    tell("The start code is too long: the reader keeps at most " +
         std::to_string(kMaxStringSettingLength - 1) +
         " characters (\"<CR>\" counts as two). Nothing was sent to the reader.");
    return std::nullopt;
  }
  // Asking for a password that cannot be checked would end in "Password Error!" for the right
  // one, or worse, in the default password opening a lock that has a password of its own.
  if (const std::string problem = LockProblem(host.entry, host.builtIns); !problem.empty()) {
    tell(problem);
    return std::nullopt;
  }
  // Made only after LockProblem found nothing, and used for this one request; the dialog works on
  // it by reference.
  Jis2PasswordStore store(host.entry, host.builtIns, host.prompter);
  if (!host.dialogs.ShowPasswordDialog(store))
    return std::nullopt;
  if (!WriteStringSetting(usb, kReadModeStringIndex, setting)) {
    tell(
        "The read mode was not written to the reader. Check that it is plugged in, then click "
        "\"Change mode...\" again.");
    return std::nullopt;
  }
  return std::string(kReadModeChangeFinished);
}

}  // namespace krv
