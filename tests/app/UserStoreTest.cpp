/*
 * Drives a UserStore on an INI file in a temporary folder and, on Windows, on the registry. The
 * fixture gives each test a fresh folder and path, so nothing stored by one test reaches the next.
 * The file tests write through one store and then look at the result through a second store, the
 * raw text or the file's mode. The registry test writes and reads the same values with direct
 * system calls on the other side of the store, inside a guard that puts back what was there.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "app/UserStore.h"

#ifdef _WIN32
#include <windows.h>

#include <optional>
#include <string>
#endif

namespace krv {
namespace {

class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp.isValid()); }
  QString Path() const { return temp.filePath(QStringLiteral("USB.ini")); }
  // Removes the folder and its contents when the fixture is destroyed. The path inside it names no
  // file until a store writes one.
  QTemporaryDir temp;
};

TEST_F(UserStoreTest, GivesTheDefaultUntilAValueIsStored) {
  UserStore store(Path());
  EXPECT_EQ(store.Get("KeyCode", "File", "/opt/krv/germany.key"), "/opt/krv/germany.key");
  EXPECT_EQ(store.Get("KeyCode", "File"), "");
  store.Set("KeyCode", "File", "/home/op/french.key");
  // The same default as in the first Get is passed again, so this shows that a stored value wins
  // over it.
  EXPECT_EQ(store.Get("KeyCode", "File", "/opt/krv/germany.key"), "/home/op/french.key");
}

TEST_F(UserStoreTest, ValuesOutliveTheStoreAndKeepTheirKeysApart) {
  const QString windowsPath = QStringLiteral("C:\\Program Files\\KRV\\germany.key");
  {
    UserStore store(Path());
    store.Set("KeyCode", "File", windowsPath);
    // The equals sign, semicolon, bracket and space could each be taken for INI syntax, so the
    // value comes back whole only if it is escaped or quoted.
    store.Set("KeyCode", "JIS2PWD", "x=;[ 1");
  }
  // The first store is gone by now, so these values can only come from the file.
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
  // Text mode turns CRLF into a plain newline on reading, so one expected string serves on each
  // platform.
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
    // The mask drops the file type and keeps the permission bits: 0100600 becomes 0600.
    return status.st_mode & 07777;
  };
  UserStore store(path);
  store.Set("KeyCode", "JIS2PWD", "1,2,3");
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(temp.filePath(QStringLiteral("made"))), 0700u);
  // Widens the mode on purpose. Without this the second write could pass merely by leaving 0600 as
  // it was.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  store.Set("KeyCode", "File", "a.key");
  EXPECT_EQ(mode(path), 0600u) << "on every write";
}
#endif

#ifdef _WIN32
const wchar_t kClassicSection[] = L"Software\\VB and VBA Program Settings\\USB\\KeyCode";

std::optional<std::wstring> ReadClassic(const wchar_t* name) {
  wchar_t buffer[512];
  // The call takes the size in bytes, not characters: 512 two-byte characters make 1024.
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kClassicSection, name, RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(buffer);
}

// Writes a string value the way classic programs store a setting.
bool WriteClassic(const wchar_t* name, const std::wstring& value) {
  // The size is in bytes and counts the terminating null: the six characters of "x=;[ 1" give (6 +
  // 1) * 2 = 14.
  return RegSetKeyValueW(HKEY_CURRENT_USER, kClassicSection, name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The operator's own registry values are put back as they were.
class ClassicValueKeeper {
 public:
  explicit ClassicValueKeeper(const wchar_t* name) : name_(name), saved_(ReadClassic(name)) {}
  // A value that was absent before is deleted, not left behind as an empty one.
  ~ClassicValueKeeper() {
    if (saved_)
      WriteClassic(name_, *saved_);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kClassicSection, name_);
  }
  // A copy would restore the value a second time, perhaps over a later write.
  ClassicValueKeeper(const ClassicValueKeeper&) = delete;
  ClassicValueKeeper& operator=(const ClassicValueKeeper&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> saved_;
};

TEST(UserStoreRegistryTest, SharesValuesWithClassicProgramsInTheRegistry) {
  const struct {
    const wchar_t* name;
    std::wstring earlier;
    std::wstring stored;
  } cases[] = {
      {L"File", L"C:\\Layouts\\french.key", L"D:\\KRV\\germany.key"},
      {L"JIS2PWD", L"x=;[ 1", L"a b\\c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromWCharArray(c.name).toStdString());
    // Must come before the first write, or it would save the test's value. Its destructor also
    // runs when an ASSERT leaves the function early.
    ClassicValueKeeper keeper(c.name);
    ASSERT_TRUE(WriteClassic(c.name, c.earlier));
    const QString key = QString::fromWCharArray(c.name);
    {
      UserStore store;
      EXPECT_EQ(store.Get("KeyCode", key), QString::fromStdWString(c.earlier));
      ASSERT_TRUE(store.Set("KeyCode", key, QString::fromStdWString(c.stored)));
    }
    EXPECT_EQ(ReadClassic(c.name), c.stored);
  }
}
#endif

}  // namespace
}  // namespace krv
