#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "app/UserStore.h"

namespace krv {
namespace {

class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp.isValid()); }
  QString Path() const { return temp.filePath(QStringLiteral("USB.ini")); }
  QTemporaryDir temp;
};

TEST_F(UserStoreTest, GivesTheDefaultUntilAValueIsStored) {
  UserStore store(Path());
  EXPECT_EQ(store.Get("KeyCode", "File", "/opt/krv/germany.key"), "/opt/krv/germany.key");
  EXPECT_EQ(store.Get("KeyCode", "File"), "");
  store.Set("KeyCode", "File", "/home/op/french.key");
  EXPECT_EQ(store.Get("KeyCode", "File", "/opt/krv/germany.key"), "/home/op/french.key");
}

TEST_F(UserStoreTest, ValuesOutliveTheStoreAndKeepTheirKeysApart) {
  const QString windowsPath = QStringLiteral("C:\\Program Files\\KRV\\germany.key");
  {
    UserStore store(Path());
    store.Set("KeyCode", "File", windowsPath);
    store.Set("KeyCode", "JIS2PWD", "x=;[ 1");
  }
  UserStore reopened(Path());
  EXPECT_EQ(reopened.Get("KeyCode", "File"), windowsPath);
  EXPECT_EQ(reopened.Get("KeyCode", "JIS2PWD"), "x=;[ 1");
  EXPECT_EQ(reopened.Get("Other", "File", "none"), "none");
}

TEST_F(UserStoreTest, KeepsASectionPerSectionName) {
  {
    UserStore store(Path());
    store.Set("KeyCode", "File", "a.key");
  }
  QFile file(Path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), "[KeyCode]\nFile=a.key\n");
}

#ifdef Q_OS_UNIX
// The store holds the JIS2 password in a reversible form: the file is its owner's alone after
// every write, whatever it was before, and so is a folder created for it.
TEST_F(UserStoreTest, TheFileAndTheFolderItCreatesAreTheOwnersAlone) {
  const QString folder = temp.filePath(QStringLiteral("made/for/store"));
  const QString path = folder + QStringLiteral("/USB.ini");
  const auto mode = [](const QString& file) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0) << file.toStdString();
    return status.st_mode & 07777;
  };
  UserStore store(path);
  store.Set("KeyCode", "JIS2PWD", "1,2,3");
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(temp.filePath(QStringLiteral("made"))), 0700u);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  store.Set("KeyCode", "File", "a.key");
  EXPECT_EQ(mode(path), 0600u) << "on every write";
}
#endif

}  // namespace
}  // namespace krv
