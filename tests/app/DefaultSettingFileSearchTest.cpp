// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QStandardPaths>
#include <optional>
#include <utility>

#include "app/Startup.h"
#include "files/FileBytes.h"
#include "files/ShippedFiles.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

class DefaultSettingFileSearchTest : public AppTest {
 protected:
  // A default settings file whose prefix says where it was found.
  std::string PutDefaultFile(const QString& folder) {
    QDir().mkpath(folder);
    const std::string path =
        QDir::toNativeSeparators(folder + QStringLiteral("/KRV_default.Map")).toStdString();
    const std::string content = "PP:" + QFileInfo(folder).fileName().toStdString() + "\r\n";
    std::string error;
    EXPECT_TRUE(
        ReplaceFileBytes(path, std::vector<std::uint8_t>(content.begin(), content.end()), error));
    return path;
  }
  MainWindow& OpenWith(ShippedFileFolders folders) {
    window =
        std::make_unique<MainWindow>(usb, prompter, *store, ProgramFolder(), std::move(folders));
    window->show();
    return *window;
  }
};

// The window takes the first file of the start-up's list and says nothing; the box about a
// missing file comes only when none of them is there.
TEST_F(DefaultSettingFileSearchTest, TheWindowAppliesTheFirstFileOfTheListAndBoxesOnlyForNone) {
  RemoveDefaultSettingFile();
  const ShippedFileFolders candidates{ProgramFolder().toStdString(),
                                      {temp.filePath(QStringLiteral("user")).toStdString()},
                                      {temp.filePath(QStringLiteral("system")).toStdString()}};

  PutDefaultFile(temp.filePath(QStringLiteral("system")));
  OpenWith(candidates);
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(Text(QStringLiteral("package_prefix_01")), QStringLiteral("system"));

  PutDefaultFile(temp.filePath(QStringLiteral("user")));
  OpenWith(candidates);
  EXPECT_EQ(Text(QStringLiteral("package_prefix_01")), QStringLiteral("user"));

  PutDefaultFile(ProgramFolder());
  OpenWith(candidates);
  EXPECT_EQ(Text(QStringLiteral("package_prefix_01")), QStringLiteral("program"));
  EXPECT_TRUE(prompter.asked.empty());

  OpenWith({temp.filePath(QStringLiteral("elsewhere")).toStdString(), {}, {}});
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].caption, "KRV not Find");
  EXPECT_EQ(Text(QStringLiteral("package_suffix_01")), QStringLiteral("<CR>"));
}

// The layout path starts at the German layout file the installation shipped, looked for where the
// default settings file is: an installed program finds it in the data folder, a portable one
// beside itself. With none anywhere it shows where the program's own copy belongs.
TEST_F(DefaultSettingFileSearchTest, TheLayoutPathIsTheFirstShippedGermanLayoutFile) {
  // In native form, as the start-up gives them.
  const auto native = [](const QString& folder) {
    return QDir::toNativeSeparators(folder).toStdString();
  };
  const ShippedFileFolders folders{native(ProgramFolder()),
                                   {native(temp.filePath(QStringLiteral("user")))},
                                   {native(temp.filePath(QStringLiteral("system")))}};
  const auto layoutIn = [](const QString& folder) {
    return QDir::toNativeSeparators(folder + QStringLiteral("/germany.key"));
  };
  const auto putLayout = [&](const QString& folder) {
    QDir().mkpath(folder);
    std::string error;
    ASSERT_TRUE(ReplaceFileBytes(layoutIn(folder).toStdString(), {}, error)) << error;
  };

  OpenWith(folders);
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), layoutIn(ProgramFolder())) << "none anywhere";

  putLayout(temp.filePath(QStringLiteral("system")));
  OpenWith(folders);
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), layoutIn(temp.filePath(QStringLiteral("system"))));

  putLayout(ProgramFolder());
  OpenWith(folders);
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), layoutIn(ProgramFolder()));

  // The operator's own choice wins over every shipped file.
  ASSERT_TRUE(store->Write(krv::kUserStoreSection, krv::kLayoutFileKey, "/mine/fr.key"));
  OpenWith(folders);
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), QStringLiteral("/mine/fr.key"));
  EXPECT_TRUE(prompter.asked.empty());
}

#ifdef _WIN32
// On Windows the program's folder, where the zip puts the file beside the program, comes first.
TEST_F(DefaultSettingFileSearchTest, TheProgramsOwnFolderComesFirst) {
  const QString folder = temp.filePath(QStringLiteral("unpacked"));
  const std::vector<std::string> files =
      DefaultSettingFileCandidates(Startup::ShippedFolders(folder));
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.front(),
            QDir::toNativeSeparators(folder + QStringLiteral("/KRV_default.Map")).toStdString());
}
#endif

#ifndef _WIN32
// The installed program's list from the system's folders: program folder, the operator's
// configuration, the installation's data folder beside the program, the system's data folders;
// the operator's data folder is not among them.
TEST_F(DefaultSettingFileSearchTest, AnInstalledProgramLooksInItsFolderThenTheUsersThenTheSystems) {
  const QString root = temp.path();
  const std::vector<std::pair<const char*, QString>> environment = {
      {"XDG_CONFIG_HOME", root + QStringLiteral("/home/.config")},
      {"XDG_DATA_HOME", root + QStringLiteral("/home/.local/share")},
      {"XDG_DATA_DIRS",
       root + QStringLiteral("/usr/local/share:") + root + QStringLiteral("/usr/share")}};
  std::vector<std::optional<QByteArray>> before;
  for (const auto& [name, value] : environment) {
    before.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv(name, value.toUtf8());
  }
  const ShippedFileFolders folders = Startup::ShippedFolders(root + QStringLiteral("/opt/bin"));
  for (std::size_t i = 0; i < environment.size(); ++i) {
    if (before[i])
      qputenv(environment[i].first, *before[i]);
    else
      qunsetenv(environment[i].first);
  }

  const auto in = [&](const char* folder) {
    return QDir::toNativeSeparators(root + QLatin1Char('/') + QLatin1String(folder)).toStdString();
  };
  EXPECT_EQ(folders.programFolder, in("opt/bin"));
  EXPECT_EQ(folders.userConfigFolders, std::vector<std::string>{in("home/.config/krvconfig")});
  EXPECT_EQ(folders.systemDataFolders,
            (std::vector<std::string>{in("opt/share/krvconfig"), in("usr/local/share/krvconfig"),
                                      in("usr/share/krvconfig")}));
}
#endif

// The file an installation ships holds exactly what the window saves when it starts without one.
TEST_F(DefaultSettingFileSearchTest, TheShippedFileIsWhatTheWindowSavesFromItsInitialValues) {
  RemoveDefaultSettingFile();
  Open();
  ASSERT_EQ(prompter.asked.size(), 1u) << "started without a default file";
  const std::string saved = temp.filePath(QStringLiteral("saved.map")).toStdString();
  prompter.fileAnswers = {saved};
  Click(QStringLiteral("uxSaveSettings"));
  const auto shipped = ReadFileBytes(KRV_DEFAULT_SETTING_FILE);
  ASSERT_TRUE(shipped.has_value()) << KRV_DEFAULT_SETTING_FILE;
  EXPECT_EQ(ReadFileBytes(saved), shipped);
}

}  // namespace
}  // namespace krv::test
