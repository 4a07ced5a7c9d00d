// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/UserStore.h"
#include "jis2lock/BuiltInPasswords.h"
#include "jis2lock/Jis2PasswordStore.h"
#include "jis2lock/ReadModeChange.h"
#include "jis2lock/UserStorePasswordEntry.h"
#include "notation/CodePage.h"
#include "settings/StringSettings.h"
#include "tools/krvctl/Commands.h"
#include "tools/krvctl/PasswordInput.h"
#include "tools/krvctl/ReaderLink.h"

namespace krv::ctl {
namespace {

// The lock's rules report through message boxes; here a message is a line on standard error.
class MessagePrompter : public Prompter {
 public:
  // The Output is held by reference and must outlive the prompter.
  explicit MessagePrompter(Output& out) : out_(out) {}
  // The title, icon and buttons are dropped, and the answer is Ok whatever was asked, since nobody
  // is there to press a button.
  MessageAnswer MessageBox(const std::string& text, const std::string&, MessageIcon,
                           MessageButtons) override {
    out_.Message(text);
    return MessageAnswer::Ok;
  }
  // An empty result stands for a dialog that gave no file, so neither dialog can lead to one here.
  std::optional<std::string> OpenFileDialog(const FileDialog&) override { return std::nullopt; }
  std::optional<std::string> SaveFileDialog(const FileDialog&) override { return std::nullopt; }

 private:
  Output& out_;
};

}  // namespace

// Needs `readMode` to be set; a value other than "lock" means lock-off. A missing start code is
// taken as empty text.
ExitCode SetReadMode(Session& session) {
  const bool lock = *session.options.readMode == "lock";
  const std::string startCode = session.options.startCode.value_or("");
  const std::string setting = ReadModeSettingText(lock ? 1 : 0, startCode);
  // The whole setting is tested, start code included, before a reader is opened or a password
  // asked for, so a character that cannot be kept costs the operator no prompt.
  if (!codepage::FromUtf8(setting)) {
    return Fail(session, {ExitCode::Usage, "--start " + Quoted(startCode) +
                                               " holds a character the reader cannot keep (it "
                                               "takes Windows-1252 characters only)."});
  }
  // The reader is already open when this runs, so a missing reader is reported before the password
  // is asked for. The write comes last, after each check has passed.
  return WithChosenReader(session, [&](const std::string& path, ReaderLink& link) {
    // The command line only checks passwords; changing one stays with the window.
    UserStore userStore;
    UserStorePasswordEntry entry(userStore);
    MessagePrompter prompter(session.out);
    // The shipped passwords with an administrator's replacements, as the window reads them.
    const BuiltInPasswords builtIns = BuiltInPasswords::FromSystemFile(SystemStoreFile());
    // An empty text means that the lock can be checked. Asked first, so that the operator does not
    // type a password that nothing could be compared with.
    if (const std::string problem = LockProblem(entry, builtIns); !problem.empty())
      return Fail(session, {ExitCode::PasswordUncheckable, problem});
    Expected<std::string> password = ReadPassword(session.options.passwordStdin, session.in);
    if (!password)
      return Fail(session, password.failure());
    Jis2PasswordStore store(entry, builtIns, prompter);
    store.LoadCurrentPassword();
    const bool accepted = store.AcceptsReadModePassword(*password);
    // The verdict is kept in `accepted` so that the password is wiped on both paths, before the
    // refusal is worded or the reader written.
    Wipe(*password);
    if (!accepted) {
      std::string message =
          std::string(kPasswordError) +
          " The JIS2 password was not accepted; nothing was written to the reader.";
      // Without this addition an operator who typed the right password would have no way to tell
      // why it was refused.
      if (store.CurrentSource() == Jis2PasswordStore::Source::Unreadable) {
        message += " The password stored in " + userStore.Name() +
                   " cannot be read back, so only the master password opens the lock until a new "
                   "password is set in the utility's window.";
      }
      return Fail(session, {ExitCode::PasswordRefused, message});
    }
    // One string carries both the mode and the start code, so they are changed by a single call.
    // The result is told only after it succeeded.
    if (!WriteStringSetting(link.usb(), kReadModeStringIndex, setting))
      return Fail(session, link.ExchangeFailure("writing the read mode (string 13)"));
    const char* mode = lock ? "lock" : "lock-off";
    session.out.Result(path + "  read mode " + mode + ", start code " + Quoted(startCode),
                       {{"path", path}, {"readMode", mode}, {"startCode", startCode}});
    return ExitCode::Ok;
  });
}

}  // namespace krv::ctl
