#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace krv
