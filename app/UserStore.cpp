#include "app/UserStore.h"

namespace krv {

namespace {
const QString kApplicationTitle = QStringLiteral("USB");
}

UserStore::UserStore() : settings_(QSettings::IniFormat, QSettings::UserScope, kApplicationTitle) {}

UserStore::UserStore(const QString& filePath) : settings_(filePath, QSettings::IniFormat) {}

QString UserStore::KeyPath(const QString& section, const QString& key) {
  return section + QLatin1Char('/') + key;
}

QString UserStore::Get(const QString& section, const QString& key,
                       const QString& defaultValue) const {
  return settings_.value(KeyPath(section, key), defaultValue).toString();
}

bool UserStore::Set(const QString& section, const QString& key, const QString& value) {
  settings_.setValue(KeyPath(section, key), value);
  // Written at once: the program may end without returning through the store's destructor.
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

}  // namespace krv
