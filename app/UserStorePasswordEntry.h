#pragma once

#include <QString>

#include "app/UserStore.h"
#include "jis2lock/Jis2PasswordStore.h"

namespace krv {

// The "JIS2PWD" entry of the operator's per-user store. Kept in this header so that the lock's
// libraries need not link the application's store.
class UserStorePasswordEntry : public PasswordEntry {
 public:
  explicit UserStorePasswordEntry(UserStore& store) : store_(store) {}

  StoredText Read() const override { return store_.Read(kSection, kKey); }
  bool Write(const std::string& scrambled) override {
    return store_.Set(kSection, kKey, QString::fromStdString(scrambled));
  }

 private:
  static inline const QString kSection = QStringLiteral("KeyCode");
  static inline const QString kKey = QStringLiteral("JIS2PWD");
  UserStore& store_;
};

}  // namespace krv
