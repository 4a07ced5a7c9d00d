// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the layout file for "Others": "Select..." where the layout files are, and the layout
// of this computer's keyboard made and chosen with "This keyboard".
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <optional>
#include <string>

#ifndef _WIN32
#include <unistd.h>

#include "tests/support/KeyboardXServer.h"
#endif

#include "files/FileBytes.h"
#include "files/ShippedFiles.h"
#include "settings/KeyMapTable.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

class KeyboardLayoutChoiceTest : public AppTest {
 protected:
  QString Folder(const char* name) const {
    const QString path = temp.filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    return QDir::toNativeSeparators(path);
  }
  // The window with the operator's own configuration folder and the installation's data folder.
  void OpenWith(const std::vector<std::string>& ownFolders, const QString& dataFolder) {
    ShippedFileFolders folders;
    folders.programFolder = QDir::toNativeSeparators(ProgramFolder()).toStdString();
    folders.userConfigFolders = ownFolders;
    folders.systemDataFolders = {dataFolder.toStdString()};
    window = std::make_unique<MainWindow>(usb, prompter, *store, ProgramFolder(), folders);
    window->show();
    Click(QStringLiteral("language(1)"));
  }
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  std::string DialogFolder() const {
    return prompter.dialogs.empty() ? std::string() : prompter.dialogs.back().dialog.initialFolder;
  }
};

// The shipped layout files are where the German one is, each named for its keyboard: "Select..."
// opens there, until the operator has chosen a file elsewhere, whose folder it then opens.
TEST_F(KeyboardLayoutChoiceTest, SelectOpensWhereTheLayoutFilesAre) {
  const QString data = Folder("share");
  WriteFile(data + QStringLiteral("/germany.key"),
            KeyLayoutFileText(BuiltInOthersKeyTable()).c_str());
  OpenWith({}, data);
  Click(QStringLiteral("Command15"));  // the script cancels
  EXPECT_EQ(DialogFolder(), data.toStdString());

  const QString mine = Folder("mine") + QDir::separator() + QStringLiteral("swiss.key");
  WriteFile(mine, KeyLayoutFileText(BuiltInEnglishKeyTable()).c_str());
  prompter.fileAnswers = {mine.toStdString()};
  Click(QStringLiteral("Command15"));
  Click(QStringLiteral("Command15"));
  EXPECT_EQ(DialogFolder(), Folder("mine").toStdString());
}

// Without a folder of the operator's own the layout cannot be kept: a box says so, and the
// layout file in use stays.
TEST_F(KeyboardLayoutChoiceTest, ThisKeyboardWithoutAFolderToKeepItChangesNothing) {
  OpenWith({}, Folder("share"));
  const QString before = Text(QStringLiteral("txtKeyFile"));
  Click(QStringLiteral("cmdThisKeyboard"));
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_NE(prompter.asked[0].text.find("The layout of this computer's keyboard was not made"),
            std::string::npos)
      << prompter.asked[0].text;
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), before);
  EXPECT_EQ(store->Read("KeyCode", "File").text, std::nullopt);
}

#ifndef _WIN32
// The keyboard the X server types with, French here: its layout is saved in the operator's own
// folder, chosen and remembered like a selected file, and Update sends it.
TEST_F(KeyboardLayoutChoiceTest, ThisKeyboardMakesTheLayoutChoosesItAndUpdateSendsIt) {
  const KeyboardXServer server(600 + ::getpid() % 200, "fr");
  if (!server.Ready())
    GTEST_SKIP() << "needs Xvfb and setxkbmap";
  host.addReader();
  const std::string own = Folder("config").toStdString() + "/krvconfig";
  OpenWith({own}, Folder("share"));
  RunEventsWhile([this] { return StartUpTimer()->isActive(); });
  {
    const KeyboardXServer::AsDisplay display(server);
    Click(QStringLiteral("cmdThisKeyboard"));
  }

  const std::string made = own + "/keyboard-french.key";
  EXPECT_TRUE(prompter.asked.empty()) << prompter.asked[0].text;
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")).toStdString(), made);
  EXPECT_EQ(store->Read("KeyCode", "File").text, made);
  EXPECT_TRUE(Text(QStringLiteral("info"))
                  .startsWith(QStringLiteral("The layout of this computer's keyboard \"French\"")))
      << Text(QStringLiteral("info")).toStdString();
  const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(made);
  ASSERT_TRUE(file);
  const std::optional<std::vector<std::uint8_t>> french =
      ReadFileBytes(std::string(KRV_LAYOUTS_FOLDER) + "/french.key");
  ASSERT_TRUE(french);
  EXPECT_EQ(*file, *french);

  Click(QStringLiteral("Command_card"));
  KeyMapTable expected{};
  ASSERT_EQ(ReadKeyLayout(*french, expected).outcome, KeyLayoutReadResult::Outcome::Complete);
  EXPECT_EQ(host.reader()->keyLayout, expected);
}
#endif

}  // namespace
}  // namespace krv::test
