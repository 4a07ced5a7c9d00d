#include "app/UserStore.h"

namespace krv {

namespace {
#ifdef _WIN32
// Where classic Windows programs titled "USB" keep their settings: a layout file or password
// that an earlier tool stored there is read and kept.
const QString kRegistryPath =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\USB");
#else
const QString kApplicationTitle = QStringLiteral("USB");
#endif
}  // namespace

#ifdef _WIN32
UserStore::UserStore() : settings_(kRegistryPath, QSettings::NativeFormat) {}
#else
UserStore::UserStore() : settings_(QSettings::IniFormat, QSettings::UserScope, kApplicationTitle) {}
#endif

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
