#include "app/UserStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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
// The registry keeps its own access rights; only the INI file needs making private.
UserStore::UserStore() : settings_(kRegistryPath, QSettings::NativeFormat) {}
#else
UserStore::UserStore() : settings_(QSettings::IniFormat, QSettings::UserScope, kApplicationTitle) {
  CreateFolderPrivately();
}
#endif

UserStore::UserStore(const QString& filePath) : settings_(filePath, QSettings::IniFormat) {
  CreateFolderPrivately();
}

QString UserStore::KeyPath(const QString& section, const QString& key) {
  return section + QLatin1Char('/') + key;
}

QString UserStore::Get(const QString& section, const QString& key,
                       const QString& defaultValue) const {
  return settings_.value(KeyPath(section, key), defaultValue).toString();
}

StoredText UserStore::Read(const QString& section, const QString& key) const {
  // Read past Qt: its settings class takes a file it may not read for one that holds nothing,
  // and its fallback to the system-wide file would offer a value the operator never stored.
  if (settings_.format() == QSettings::IniFormat)
    return IniFileValue(settings_.fileName().toStdString(), section.toStdString(),
                        key.toStdString());
  if (settings_.status() != QSettings::NoError) {
    return {std::nullopt,
            "The registry key " + settings_.fileName().toStdString() + " cannot be read."};
  }
  const QVariant value = settings_.value(KeyPath(section, key));
  if (!value.isValid())
    return {};
  return {value.toString().toStdString(), {}};
}

bool UserStore::Set(const QString& section, const QString& key, const QString& value) {
  settings_.setValue(KeyPath(section, key), value);
  // Written at once: the program may end without returning through the store's destructor.
  settings_.sync();
  KeepFilePrivate();
  return settings_.status() == QSettings::NoError;
}

// The store holds the JIS2 password in a reversible form: only its owner may read it. Qt writes
// a new file with the umask's permissions each time, so they are set after every write.
void UserStore::KeepFilePrivate() {
  if (settings_.format() == QSettings::IniFormat)
    QFile::setPermissions(settings_.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

// Qt would create a missing folder for anyone to look into; folders made for the store are the
// owner's alone, as the XDG base directory rules ask. Folders that exist are left as they are.
void UserStore::CreateFolderPrivately() {
  QStringList missing;
  for (QString folder = QFileInfo(settings_.fileName()).absolutePath();
       !QFileInfo::exists(folder);) {
    missing.prepend(folder);
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder)
      break;
    folder = parent;
  }
  for (const QString& folder : missing)
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace krv
