#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <string>

#include "app/ReadModeLock.h"
#include "device/SimulatedHost.h"
#include "device/USBIO.h"
#include "tests/app/dialogs/DialogDriver.h"
#include "tests/jis2lock/Jis2TestSupport.h"
#include "tests/jis2lock/KnownPasswords.h"
#include "tests/support/RecordingPauser.h"
#include "tests/support/ScriptedPrompter.h"

namespace krv::test {
namespace {

using namespace std::string_literals;

class ReadModeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    host.addReader();
    usb.InitDeviceLink();
    lock.SetSystemSettingsFile(SystemFile());
  }
  QString SystemFile() const { return temp.filePath(QStringLiteral("system/USB.ini")); }
  void WriteSystemFile(const QString& defaultHash, const QString& masterHash) {
    QSettings settings(SystemFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("JIS2/DefaultPasswordHash"), defaultHash);
    settings.setValue(QStringLiteral("JIS2/MasterPasswordHash"), masterHash);
  }
  std::string Written() const { return host.reader()->strings[13]; }

  QTemporaryDir temp;
  SimulatedHost host;
  RecordingPauser pauser;
  USBIO usb{host, pauser};
  ScriptedPrompter prompter;
  MemoryPasswordEntry entry;
  ReadModeLock lock{nullptr, prompter, entry};
  DialogDriver driver{lock.RealDialogs()};
};

TEST_F(ReadModeLockTest, ReadsItsReplacementsFromTheSystemWideSettingsFile) {
  EXPECT_TRUE(DefaultSystemSettingsFile().endsWith(QStringLiteral("USB.ini")));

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
  EXPECT_EQ(Written(), "\x00\r\n"s);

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
    host.reader()->strings[13].clear();
    prompter.asked.clear();
    driver.steps = {[&c](QDialog& dialog) {
      DialogDriver::Enter(QString::fromStdString(c.typed))(dialog);
      if (dialog.isVisible())
        DialogDriver::Click(dialog, "btnCancel");
    }};
    lock.ChangeReadMode(usb, 1, QStringLiteral("12"));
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
  EXPECT_EQ(Written(), "\x01"s);
  EXPECT_EQ(prompter.asked.size(), 2u);
}

TEST_F(ReadModeLockTest, OtherDialogsCanStandInForTheRealOnes) {
  ScriptedJis2Dialogs scripted(prompter);
  scripted.passwordScripts.push_back({{ShippedDefaultPassword()}});
  lock.UseDialogs(&scripted);
  lock.ChangeReadMode(usb, 1, QStringLiteral("0000"));
  EXPECT_EQ(scripted.passwordDialogsShown, 1);
  EXPECT_EQ(Written(),
            "\x01"s
            "0000");
  EXPECT_TRUE(driver.shown.empty());

  lock.UseDialogs(nullptr);
  driver.steps = {DialogDriver::Press("btnCancel")};
  lock.ChangeReadMode(usb, 1, QString());
  EXPECT_EQ(driver.shown.size(), 1u);
}

}  // namespace
}  // namespace krv::test
