// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "files/UserStore.h"
#include "jis2lock/Jis2PasswordStore.h"

namespace krv {

inline constexpr std::string_view kJis2PasswordKey = "JIS2PWD";

// The "JIS2PWD" entry of the operator's per-user store, where the window keeps the scrambled
// password it sets and krvctl reads it to check one.
class UserStorePasswordEntry : public PasswordEntry {
 public:
  explicit UserStorePasswordEntry(UserStore& store) : store_(store) {}

  StoredText Read() const override { return store_.Read(kUserStoreSection, kJis2PasswordKey); }
  bool Write(const std::string& scrambled) override {
    return store_.Write(kUserStoreSection, kJis2PasswordKey, scrambled);
  }

 private:
  UserStore& store_;
};

}  // namespace krv
