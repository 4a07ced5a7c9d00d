// SPDX-License-Identifier: GPL-3.0-or-later
#include "jis2lock/Jis2PasswordStore.h"

namespace krv {

bool IsPasswordFormat(std::string_view password) {
  const std::size_t length = PasswordLength(password);
  return length >= 1 && length <= kMaxPasswordLength;
}

Jis2PasswordStore::Jis2PasswordStore(PasswordEntry& entry, const BuiltInPasswords& builtIns,
                                     Prompter& prompter, RandomSource& random)
    : entry_(entry), builtIns_(builtIns), prompter_(prompter), random_(random) {}

void Jis2PasswordStore::LoadCurrentPassword() {
  const StoredText entry = entry_.Read();
  storeProblem_ = entry.problem;
  if (!storeProblem_.empty()) {
    currentPassword_.clear();
    source_ = Source::StoreUnreadable;
    return;
  }
  // A value that is there but is no text (an unquoted list, one of Qt's own types) is what a
  // hand edit or another writer left, and decodes to no password: taken for "nothing stored",
  // it would hand the lock to the well-known default.
  if (!entry.text && entry.present) {
    currentPassword_.clear();
    source_ = Source::Unreadable;
    return;
  }
  const std::string stored = entry.text.value_or("");
  currentPassword_ = DecodePassword(stored);
  if (stored.empty()) {
    source_ = Source::Default;
  } else {
    source_ = currentPassword_.empty() ? Source::Unreadable : Source::Stored;
  }
}

bool Jis2PasswordStore::IsCurrentPassword(std::string_view typed) const {
  switch (source_) {
    case Source::Default:
      return builtIns_.IsDefaultPassword(typed);
    case Source::Stored:
      return typed == currentPassword_;
    case Source::Unreadable:
    case Source::StoreUnreadable:
      break;
  }
  return false;
}

bool Jis2PasswordStore::AcceptsReadModePassword(std::string_view typed) const {
  if (!IsPasswordFormat(typed) || source_ == Source::StoreUnreadable)
    return false;
  return IsCurrentPassword(typed) || builtIns_.IsMasterPassword(typed, LetterCase::Ignored);
}

bool Jis2PasswordStore::ChangePassword(std::string_view oldPwd, std::string_view newPwd) {
  if (!IsPasswordFormat(oldPwd) || !IsPasswordFormat(newPwd)) {
    prompter_.MessageBox(std::string(kPasswordFormatError), std::string(kJis2MessageCaption),
                         MessageIcon::None, MessageButtons::Ok);
    return false;
  }
  if (newPwd == oldPwd)
    return true;
  // The new password would replace a store that could not even be read.
  if (source_ == Source::StoreUnreadable)
    return false;
  std::string encoded;
  if (IsCurrentPassword(oldPwd) || builtIns_.IsMasterPassword(oldPwd, LetterCase::Exact)) {
    encoded = EncodePassword(newPwd, random_);
    // A character without a single-byte code cannot come back out of the stored text.
    if (DecodePassword(encoded) != newPwd)
      encoded.clear();
  }
  if (encoded.empty())
    return false;
  if (!entry_.Write(encoded)) {
    prompter_.MessageBox(std::string(kPasswordNotStored), std::string(kJis2MessageCaption),
                         MessageIcon::Exclamation, MessageButtons::Ok);
    return false;
  }
  source_ = Source::Stored;
  currentPassword_ = newPwd;
  return true;
}

}  // namespace krv
