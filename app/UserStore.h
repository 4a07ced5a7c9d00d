#pragma once

#include <QSettings>
#include <QString>

#include "files/IniFile.h"

namespace krv {

// The per-user values the utility keeps between runs (the layout file's path, the scrambled JIS2
// password), by section and key: on Windows in the registry, under the key classic programs
// titled "USB" use, elsewhere in an INI file under the application title "USB".
class UserStore {
 public:
  // The operator's own store.
  UserStore();
  // A store kept in the given file, for tests and for running from a removable drive.
  explicit UserStore(const QString& filePath);
  UserStore(const UserStore&) = delete;
  UserStore& operator=(const UserStore&) = delete;

  QString Get(const QString& section, const QString& key, const QString& defaultValue = {}) const;
  // The value as it stands in the store now, or why the store cannot be read: for values where
  // "nothing stored" would mean something else than "cannot be read" (the JIS2 password).
  StoredText Read(const QString& section, const QString& key) const;
  // False when the value could not be written to the file.
  bool Set(const QString& section, const QString& key, const QString& value);

 private:
  static QString KeyPath(const QString& section, const QString& key);
  void KeepFilePrivate();
  void CreateFolderPrivately();
  QSettings settings_;
};

}  // namespace krv
