// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "app/ReadModeLock.h"
#include "device/DeviceLink.h"
#include "files/FileBytes.h"
#include "files/UserStore.h"
#include "jis2lock/Pbkdf2.h"
#include "jis2lock/UserStorePasswordEntry.h"
#include "simulated/SimulatedHost.h"
#include "tests/app/dialogs/DialogDriver.h"
#include "tests/jis2lock/Jis2TestSupport.h"
#include "tests/jis2lock/KnownPasswords.h"
#include "tests/support/RecordingPauser.h"
#include "tests/support/ScriptedPrompter.h"

namespace krv::test {
namespace {

using namespace std::string_literals;

// Checks which passwords let ReadModeLock change the read mode, with a simulated reader in place
// of the device. For an attempt, steps are queued in a DialogDriver, which works the real password
// dialog while ChangeReadMode runs, so they must be set before the call. The outcome shows in the
// optional result, in string 13 of the reader and in the boxes that prompter records. The
// passwords come from the operator's own entry and from a system settings file, and the tests
// replace or damage either one. String 13 and prompter keep their content between calls, so
// several attempts in one test must clear them or expect the sum.
class ReadModeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    host.addReader();
    usb.InitDeviceLink();
    // Points the lock at a path inside the temporary folder, so a settings file installed on the
    // machine cannot change the results. Nothing exists there yet: until a test writes it, the
    // lock works with the shipped passwords.
    lock.SetSystemSettingsFile(SystemFile());
  }
  QString SystemFile() const { return temp.filePath(QStringLiteral("system/USB.ini")); }
  void WriteSystemFile(const QString& defaultHash, const QString& masterHash) {
    // QSettings writes its values out at the latest when it is destroyed. As a local it is gone on
    // return, so the file is complete before the caller lets the lock read it.
    QSettings settings(SystemFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("JIS2/DefaultPasswordHash"), defaultHash);
    settings.setValue(QStringLiteral("JIS2/MasterPasswordHash"), masterHash);
  }
  // String 13 holds the read mode as one raw byte, followed by the converted end line. Mode 1 with
  // "12" therefore gives three bytes: 0x01, '1', '2'.
  std::string Written() const { return host.reader()->strings[13]; }

  QTemporaryDir temp;
  SimulatedHost host;
  RecordingPauser pauser;
  // Members are built in the order they are declared: usb needs host and pauser, lock needs
  // prompter and entry, and driver needs the dialogs of lock. Keep that order; it also makes
  // driver go before lock at the end.
  DeviceLink usb{host, pauser};
  ScriptedPrompter prompter;
  MemoryPasswordEntry entry;
  ReadModeLock lock{nullptr, prompter, entry};
  DialogDriver driver{lock.RealDialogs()};
};

TEST_F(ReadModeLockTest, ReadsItsReplacementsFromTheSystemWideSettingsFile) {
  EXPECT_TRUE(DefaultSystemSettingsFile().endsWith(QStringLiteral("USB.ini")));

  // The file does not exist at this point, and both hashes fall back to the shipped ones. The same
  // path is loaded again below once it has been written.
  const BuiltInPasswords absent = LoadBuiltInPasswords(SystemFile());
  EXPECT_EQ(absent.defaultPasswordHash, BuiltInPasswords::Shipped().defaultPasswordHash);
  EXPECT_EQ(absent.masterPasswordHash, BuiltInPasswords::Shipped().masterPasswordHash);

  const BuiltInPasswords test = TestBuiltIns();
  WriteSystemFile(QString::fromStdString(test.defaultPasswordHash),
                  QString::fromStdString(test.masterPasswordHash));
  const BuiltInPasswords replaced = LoadBuiltInPasswords(SystemFile());
  EXPECT_EQ(replaced.defaultPasswordHash, test.defaultPasswordHash);
  EXPECT_EQ(replaced.masterPasswordHash, test.masterPasswordHash);
}

TEST_F(ReadModeLockTest, ChangesTheReadModeBehindTheRealDialogs) {
  driver.steps = {DialogDriver::Enter(QString::fromStdString(ShippedDefaultPassword()))};
  EXPECT_EQ(lock.ChangeReadMode(usb, 0, QStringLiteral("<CR>")),
            QStringLiteral("finish the change read mode."));
  // The s suffix matters: a plain literal would end at its first zero byte, which here is the read
  // mode itself. "<CR>" has become the two bytes CR and LF.
  EXPECT_EQ(Written(), "\x00\r\n"s);

  // The password accepted a moment ago does not carry over. The second call shows the dialog
  // again, and cancelling it leaves string 13 as the first call wrote it.
  driver.steps = {DialogDriver::Press("btnCancel")};
  EXPECT_EQ(lock.ChangeReadMode(usb, 1, QString()), std::nullopt) << "no end line after Cancel";
  EXPECT_EQ(Written(), "\x00\r\n"s) << "nothing written after Cancel";
}

// An administrator's replacement takes effect at the next use, without a new program; the shipped
// passwords no longer open the lock.
TEST_F(ReadModeLockTest, AReplacedPasswordTakesEffectAtTheNextUse) {
  const BuiltInPasswords test = TestBuiltIns();
  WriteSystemFile(QString::fromStdString(test.defaultPasswordHash),
                  QString::fromStdString(test.masterPasswordHash));
  const struct {
    std::string typed;
    bool accepted;
  } cases[] = {
      {ShippedDefaultPassword(), false},
      {ShippedMasterPassword(), false},
      {kTestDefaultPassword, true},
      {"OPENSEZ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Both records are emptied in every pass. Otherwise the "\x01" and "12" of one accepted
    // password would still be there for the next case.
    host.reader()->strings[13].clear();
    prompter.asked.clear();
    driver.steps = {[&c](QDialog& dialog) {
      DialogDriver::Enter(QString::fromStdString(c.typed))(dialog);
      // A refused password leaves the dialog open, so it has to be cancelled or ChangeReadMode
      // would not return. An accepted one closes the dialog, and there is nothing left to click.
      if (dialog.isVisible())
        DialogDriver::Click(dialog, "btnCancel");
    }};
    lock.ChangeReadMode(usb, 1, QStringLiteral("12"));
    // The literal is split because a hex escape takes every hex digit after it: "\x0112" would be
    // read as one character, not as byte 1 followed by "12".
    EXPECT_EQ(Written(), c.accepted ? "\x01"s
                                      "12"
                                    : ""s);
    EXPECT_EQ(prompter.asked.size(), c.accepted ? 0u : 1u);
  }
}

TEST_F(ReadModeLockTest, ADamagedReplacementOpensNothingButTheStoredPassword) {
  WriteSystemFile(QStringLiteral("not a hash"), QStringLiteral("pbkdf2-sha256$0$00$00"));
  entry.text = EncodePassword("mine");
  for (const std::string& typed :
       {ShippedDefaultPassword(), ShippedMasterPassword(), std::string("mine")}) {
    driver.steps = {[typed](QDialog& dialog) {
      DialogDriver::Enter(QString::fromStdString(typed))(dialog);
      if (dialog.isVisible())
        DialogDriver::Click(dialog, "btnCancel");
    }};
    lock.ChangeReadMode(usb, 1, QString());
  }
  // Nothing is cleared between the three attempts, so these are totals: two refusals gave one box
  // each, and "mine" wrote mode 1 with an empty end line.
  EXPECT_EQ(Written(), "\x01"s);
  EXPECT_EQ(prompter.asked.size(), 2u);
}

TEST_F(ReadModeLockTest, OtherDialogsCanStandInForTheRealOnes) {
  ScriptedJis2Dialogs scripted(prompter);
  scripted.passwordScripts.push_back({{ShippedDefaultPassword()}});
  // From here the lock asks the scripted dialogs. The driver is still attached to the real ones,
  // so its empty list of shown dialogs proves that none of those opened.
  lock.UseDialogs(&scripted);
  lock.ChangeReadMode(usb, 1, QStringLiteral("0000"));
  EXPECT_EQ(scripted.passwordDialogsShown, 1);
  EXPECT_EQ(Written(),
            "\x01"s
            "0000");
  EXPECT_TRUE(driver.shown.empty());

  // Null brings the real dialogs back. It also makes the lock let go of scripted, a local that the
  // fixture's lock outlives.
  lock.UseDialogs(nullptr);
  driver.steps = {DialogDriver::Press("btnCancel")};
  lock.ChangeReadMode(usb, 1, QString());
  EXPECT_EQ(driver.shown.size(), 1u);
}

// The window's own store, read as the lock reads it. A store it may not read was taken for an
// empty one, and the default password then opened a lock the operator had given a password.
TEST_F(ReadModeLockTest, AStoreThatCannotBeReadOpensTheLockForNoPassword) {
  const QString storeFile = temp.filePath(QStringLiteral("config/USB.ini"));
  const auto writeStore = [&](const QByteArray& bytes) {
    QFile file(storeFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  };
  // The encoded password is put in quotes so that it reads back as one text. This content is valid
  // by itself; the cases below spoil what surrounds it.
  const QByteArray operatorsStore =
      "[KeyCode]\nJIS2PWD=\"" + QByteArray::fromStdString(EncodePassword("Op3rator")) + "\"\n";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string typed;
    std::string told;  // the box, when the password cannot be checked at all
  } cases[] = {
      {"a folder", [&] { QDir().mkpath(storeFile); }, ShippedDefaultPassword(), "it is a folder"},
      {"larger than a store",
       [&] {
         // The padding value alone is as long as the limit, so the section header and the
         // operator's lines push the file past it, whatever the limit is.
         writeStore(operatorsStore + "[Padding]\nx=" +
                    QByteArray(static_cast<qsizetype>(kMaxReadFileBytes), 'x') + "\n");
       },
       ShippedDefaultPassword(), "larger than"},
      {"a section without its bracket", [&] { writeStore("[KeyCode\n" + operatorsStore); },
       ShippedDefaultPassword(), "line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is built anew for each case, because the first case leaves a directory at the
    // path where the later ones must open a file.
    QDir(temp.filePath(QStringLiteral("config"))).removeRecursively();
    QDir().mkpath(temp.filePath(QStringLiteral("config")));
    c.make();
    UserStore store(storeFile.toStdString());
    UserStorePasswordEntry storeEntry(store);
    ReadModeLock storeLock(nullptr, prompter, storeEntry);
    storeLock.SetSystemSettingsFile(SystemFile());
    DialogDriver storeDriver(storeLock.RealDialogs());
    // This step should never run. It is there so that, if a dialog did open, the shipped password
    // would be tried and the checks below would fail, not the test hang.
    storeDriver.steps = {[&c](QDialog& dialog) {
      DialogDriver::Enter(QString::fromStdString(c.typed))(dialog);
      if (dialog.isVisible())
        DialogDriver::Click(dialog, "btnCancel");
    }};
    host.reader()->strings[13].clear();
    prompter.asked.clear();

    // The refusal comes before any dialog: one box names the store file and the reason, and string
    // 13 stays empty.
    EXPECT_EQ(storeLock.ChangeReadMode(usb, 1, QStringLiteral("12")), std::nullopt);
    EXPECT_EQ(Written(), "") << "nothing sent";
    EXPECT_TRUE(storeDriver.shown.empty()) << "no password asked for";
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_NE(prompter.asked[0].text.find(storeFile.toStdString()), std::string::npos)
        << prompter.asked[0].text;
    EXPECT_NE(prompter.asked[0].text.find(c.told), std::string::npos) << prompter.asked[0].text;
  }
}

// An editor's byte-order mark hid the operator's password from the command line only; both read
// the store the same way now.
TEST_F(ReadModeLockTest, AByteOrderMarkBeforeTheStoreKeepsTheOperatorsPassword) {
  const QString storeFile = temp.filePath(QStringLiteral("bom/USB.ini"));
  QDir().mkpath(temp.filePath(QStringLiteral("bom")));
  {
    QFile file(storeFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Quoted, as Qt writes a text with commas.
    file.write("\xEF\xBB\xBF[KeyCode]\r\nJIS2PWD=\"" +
               QByteArray::fromStdString(EncodePassword("Op3rator")) + "\"\r\n");
  }
  UserStore store(storeFile.toStdString());
  UserStorePasswordEntry storeEntry(store);
  ReadModeLock storeLock(nullptr, prompter, storeEntry);
  storeLock.SetSystemSettingsFile(SystemFile());
  DialogDriver storeDriver(storeLock.RealDialogs());
  // Only queues the step; the dialog is filled in during the next ChangeReadMode. The text is
  // captured by copy, since the step runs after this lambda has returned.
  const auto type = [&storeDriver](const std::string& typed) {
    storeDriver.steps = {[typed](QDialog& dialog) {
      DialogDriver::Enter(QString::fromStdString(typed))(dialog);
      if (dialog.isVisible())
        DialogDriver::Click(dialog, "btnCancel");
    }};
  };
  type(ShippedDefaultPassword());
  EXPECT_EQ(storeLock.ChangeReadMode(usb, 1, QStringLiteral("12")), std::nullopt);
  EXPECT_EQ(Written(), "") << "the default password refused";
  ASSERT_EQ(prompter.asked.size(), 1u);
  // The wording tells the two refusals apart: the store was read and the password did not match,
  // whereas an unreadable store would be named in the box.
  EXPECT_EQ(prompter.asked[0].text, "Password Error!");

  type("Op3rator");
  EXPECT_NE(storeLock.ChangeReadMode(usb, 1, QStringLiteral("12")), std::nullopt);
  EXPECT_EQ(Written(),
            "\x01"s
            "12");
}

// A value in a form that is no single text (copied without its quotes, so that it reads as a
// list, or marked as one of Qt's own types) was taken for "nothing stored", and the shipped
// password it should have replaced opened the lock. A stored password like that is one that
// cannot be decoded, so only the master password opens; an administrator's replacement like that
// makes the file unusable, so no password opens.
TEST_F(ReadModeLockTest, AStoredValueThatIsNoTextNeverBringsTheShippedPasswordBack) {
  // Makes one attempt and reports whether it opened the lock. It takes the lock as a parameter
  // because the first half tests storeLock and the second the fixture's own lock, each needing a
  // driver on its own dialogs.
  const auto tryPassword = [this](ReadModeLock& which, const std::string& typed) {
    host.reader()->strings[13].clear();
    DialogDriver storeDriver(which.RealDialogs());
    storeDriver.steps = {[typed](QDialog& dialog) {
      DialogDriver::Enter(QString::fromStdString(typed))(dialog);
      if (dialog.isVisible())
        DialogDriver::Click(dialog, "btnCancel");
    }};
    return which.ChangeReadMode(usb, 1, QStringLiteral("12")).has_value();
  };
  const auto writeFile = [](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    // WriteOnly alone also truncates, so each pass replaces the earlier content. The result is
    // true only if every byte was taken.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  const QByteArray scrambled = QByteArray::fromStdString(EncodePassword("Op3rator"));
  const QString storeFile = temp.filePath(QStringLiteral("store/USB.ini"));
  // The store and its lock are made before the file exists. The refusals below therefore depend on
  // the file being read at the attempt, not when these objects are built.
  UserStore store(storeFile.toStdString());
  UserStorePasswordEntry storeEntry(store);
  ReadModeLock storeLock(nullptr, prompter, storeEntry);
  storeLock.SetSystemSettingsFile(SystemFile());
  for (const QByteArray& value : {scrambled, "@ByteArray(" + scrambled + ")"}) {
    SCOPED_TRACE(value.toStdString());
    ASSERT_TRUE(writeFile(storeFile, "[KeyCode]\nJIS2PWD=" + value + "\n"));
    EXPECT_FALSE(tryPassword(storeLock, ShippedDefaultPassword()));
    EXPECT_FALSE(tryPassword(storeLock, "Op3rator"));
    EXPECT_TRUE(tryPassword(storeLock, ShippedMasterPassword()));
  }

  // Despite its name this is the hash from TestBuiltIns(). kTestDefaultPassword is thus the
  // password that would open the lock if a damaged line were used after all.
  const QByteArray shippedHash = QByteArray::fromStdString(TestBuiltIns().defaultPasswordHash);
  // Each file holds just one key, in a bad form. The trailing ",x" turns the first into a list of
  // two; the second carries a Qt type marker. One bad line is enough to refuse both shipped
  // passwords.
  for (const QByteArray& line : {"DefaultPasswordHash=" + shippedHash + ",x",
                                 "MasterPasswordHash=@Variant(" + shippedHash + ")"}) {
    SCOPED_TRACE(line.toStdString());
    ASSERT_TRUE(writeFile(SystemFile(), "[JIS2]\n" + line + "\n"));
    prompter.asked.clear();
    EXPECT_FALSE(tryPassword(lock, ShippedDefaultPassword()));
    EXPECT_FALSE(tryPassword(lock, ShippedMasterPassword()));
    EXPECT_FALSE(tryPassword(lock, kTestDefaultPassword));
    ASSERT_FALSE(prompter.asked.empty());
    EXPECT_NE(prompter.asked[0].text.find("is no single text"), std::string::npos)
        << prompter.asked[0].text;
  }
}

// An administrator's file that cannot be read must not bring the shipped passwords back.
TEST_F(ReadModeLockTest, ASystemFileThatCannotBeReadOpensTheLockForNoPassword) {
  // Creates a directory under the file's own name. It cannot be read as a file whatever rights the
  // test runs with, which removing read permission would not ensure.
  QDir().mkpath(SystemFile());
  driver.steps = {DialogDriver::Enter(QString::fromStdString(ShippedDefaultPassword()))};
  EXPECT_EQ(lock.ChangeReadMode(usb, 1, QStringLiteral("12")), std::nullopt);
  EXPECT_EQ(Written(), "");
  EXPECT_TRUE(driver.shown.empty());
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_NE(prompter.asked[0].text.find(SystemFile().toStdString()), std::string::npos)
      << prompter.asked[0].text;
}

#ifndef _WIN32
// The window finds the system's libcrypto as any program does, so another library found first
// is what it loads; one it cannot use is told, not taken for a wrong password.
TEST_F(ReadModeLockTest, AnUnusableCryptographyLibraryIsToldNotTakenForAWrongPassword) {
  const QString notALibrary = temp.filePath(QStringLiteral("libcrypto.so.3"));
  {
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library\n");
  }
  // UseLibcrypto answers with an empty text when the library is usable and with a reason
  // otherwise, so this makes sure that the bad file was really refused.
  ASSERT_NE(detail::UseLibcrypto(notALibrary.toUtf8().constData()), "");
  driver.steps = {DialogDriver::Enter(QString::fromStdString(ShippedDefaultPassword()))};
  EXPECT_EQ(lock.ChangeReadMode(usb, 1, QStringLiteral("12")), std::nullopt);
  // Puts the system's library back straight after the attempt. The choice is not part of the
  // fixture and would reach later tests, so it must come before the ASSERT below, which can leave
  // the test early.
  EXPECT_EQ(detail::UseLibcrypto("libcrypto.so.3"), "");
  EXPECT_EQ(Written(), "");
  EXPECT_TRUE(driver.shown.empty());
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_NE(prompter.asked[0].text.find("cryptography library is unusable"), std::string::npos)
      << prompter.asked[0].text;
}
#endif

}  // namespace
}  // namespace krv::test
