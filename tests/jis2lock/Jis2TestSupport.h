// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "jis2lock/BuiltInPasswords.h"
#include "jis2lock/Jis2PasswordStore.h"
#include "jis2lock/PasswordHash.h"
#include "jis2lock/PasswordScrambling.h"
#include "jis2lock/ReadModeChange.h"

namespace krv::test {

// Hands out the given draws in order; running out is a test error.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<double> draws) : draws_(draws.begin(), draws.end()) {}
  double Uniform() override {
    if (draws_.empty()) {
      ADD_FAILURE() << "more random draws than scripted";
      return 0.0;
    }
    const double draw = draws_.front();
    draws_.pop_front();
    return draw;
  }

 private:
  std::deque<double> draws_;
};

// The per-user entry in memory.
class MemoryPasswordEntry : public PasswordEntry {
 public:
  StoredText Read() const override {
    if (!problem.empty())
      return {std::nullopt, problem};
    if (noText)
      return {std::nullopt, {}, true};
    return {text.empty() ? std::nullopt : std::optional<std::string>(text), {}, !text.empty()};
  }
  bool Write(const std::string& scrambled) override {
    if (failWrites)
      return false;
    text = scrambled;
    ++writes;
    return true;
  }
  std::string text;
  // Set, the store cannot be read.
  std::string problem;
  // Set, the entry is there but holds no text (a list, one of Qt's own types).
  bool noText = false;
  int writes = 0;
  bool failWrites = false;
};

// Built-in passwords for tests about the rules rather than the shipped passwords: their own
// texts, hashed with the fewest rounds allowed so that the tests run fast.
inline constexpr const char* kTestDefaultPassword = "24681357";
inline constexpr const char* kTestMasterPassword = "opensez";
inline BuiltInPasswords TestBuiltIns() {
  const std::vector<std::uint8_t> salt(kPasswordSaltBytes, 0x5C);
  return {MakePasswordHash(kTestDefaultPassword, salt, kMinPasswordHashIterations).value(),
          MakePasswordHash(kTestMasterPassword, salt, kMinPasswordHashIterations).value(),
          {}};
}

// The lock's dialogs answering from a script. The password dialog behaves as the real one's
// rules do: it loads the store and accepts or refuses each scripted text in turn, and its
// "Password :" runs the change sequence.
class ScriptedJis2Dialogs : public Jis2Dialogs {
 public:
  explicit ScriptedJis2Dialogs(Prompter& prompter) : prompter_(prompter) {}

  // One use of the password dialog: the texts typed before OK, in order, and what ends it when
  // none is accepted.
  struct PasswordDialogScript {
    std::vector<std::string> typed;
    bool changePasswordAtEnd = false;
  };

  bool ShowPasswordDialog(Jis2PasswordStore& store) override {
    ++passwordDialogsShown;
    store.LoadCurrentPassword();
    if (passwordScripts.empty())
      return false;
    const PasswordDialogScript script = passwordScripts.front();
    passwordScripts.pop_front();
    for (const std::string& typed : script.typed) {
      if (store.AcceptsReadModePassword(typed))
        return true;
      prompter_.MessageBox(std::string(kPasswordError), std::string(kJis2MessageCaption),
                           MessageIcon::None, MessageButtons::Ok);
    }
    if (script.changePasswordAtEnd)
      RunPasswordChange(*this, store, prompter_);
    return false;
  }

  ChangePasswordEntry ShowChangePasswordDialog() override {
    ++changeDialogsShown;
    if (changeAnswers.empty())
      return {};
    const ChangePasswordEntry answer = changeAnswers.front();
    changeAnswers.pop_front();
    return answer;
  }

  std::deque<PasswordDialogScript> passwordScripts;
  std::deque<ChangePasswordEntry> changeAnswers;
  int passwordDialogsShown = 0;
  int changeDialogsShown = 0;

 private:
  Prompter& prompter_;
};

}  // namespace krv::test
