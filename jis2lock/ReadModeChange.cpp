#include "jis2lock/ReadModeChange.h"

#include "notation/KeyNotation.h"
#include "settings/StringSettings.h"

namespace krv {

void RunPasswordChange(Jis2Dialogs& dialogs, Jis2PasswordStore& store, Prompter& prompter) {
  for (;;) {
    const ChangePasswordEntry entry = dialogs.ShowChangePasswordDialog();
    if (!entry.m_bOK || store.ChangePassword(entry.m_sOldPwd, entry.m_sNewPwd))
      return;
    prompter.MessageBox(std::string(kChangePasswordFailure), std::string(kJis2MessageCaption),
                        MessageIcon::None, MessageButtons::Ok);
  }
}

std::uint8_t ReadModeFlag(int readModeOption) {
  return readModeOption == 1 ? 1 : 0;
}

std::string ReadModeSettingText(int readModeOption, std::string_view startCode) {
  std::string readerStart;
  RepresentTransKeyCode(startCode, readerStart);
  return static_cast<char>(ReadModeFlag(readModeOption)) + readerStart;
}

std::string ChangeReadMode(USBIO& usb, const Jis2LockHost& host, int readModeOption,
                           std::string_view startCode) {
  Jis2PasswordStore store(host.entry, host.builtIns, host.prompter);
  if (host.dialogs.ShowPasswordDialog(store)) {
    // A failed write has been dealt with by the device link; the message below follows anyway.
    WriteStringSetting(usb, kReadModeStringIndex, ReadModeSettingText(readModeOption, startCode));
  }
  return std::string(kReadModeChangeFinished);
}

}  // namespace krv
