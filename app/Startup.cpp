#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <utility>

#include "app/FontConfigWarmUp.h"
#include "app/MainWindow.h"
#include "app/QtPauser.h"
#include "app/QtPrompter.h"
#include "device/USBIO.h"
#include "files/ShippedFiles.h"
#include "files/UserStore.h"

#include "app/SimulatedReaders.h"
#ifdef _WIN32
#include "device/WindowsDirectory.h"
#include "device/WindowsHidPlatform.h"
#else
#include "device/HidrawPlatform.h"
#include "device/SysfsDirectory.h"
#endif

// The installation's data folder as seen from the program's folder; the build sets it from the
// install layout, so that a program installed under any prefix finds the file shipped with it.
#ifndef KRV_DATA_FOLDER_FROM_PROGRAM
#define KRV_DATA_FOLDER_FROM_PROGRAM "../share/krvconfig"
#endif

namespace Startup {

namespace {

// The folder name under the configuration and data folders: the program's, as the application
// name ("USB") is the per-user store's title and says nothing about whose file it is.
const QString kFolderName = QStringLiteral("krvconfig");

std::string Native(const QString& folder) {
  return QDir::toNativeSeparators(QDir::cleanPath(folder)).toStdString();
}

}  // namespace

krv::ShippedFileFolders ShippedFolders(const QString& programFolder) {
  krv::ShippedFileFolders folders;
  folders.programFolder = Native(programFolder);
  const QString userConfig =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (!userConfig.isEmpty())
    folders.userConfigFolders.push_back(Native(userConfig + QLatin1Char('/') + kFolderName));
  folders.systemDataFolders.push_back(
      Native(programFolder + QLatin1Char('/') + QStringLiteral(KRV_DATA_FOLDER_FROM_PROGRAM)));
  // The generic data locations begin with the operator's own (~/.local/share), which is data,
  // not configuration: the operator's file belongs in the configuration folder above.
  const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  for (const QString& folder :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    if (folder != userData)
      folders.systemDataFolders.push_back(Native(folder + QLatin1Char('/') + kFolderName));
  }
  return folders;
}

int Run(QApplication& app, krv::HidPlatform& platform, krv::ReaderDirectory* readers,
        krv::UserStore& store, const QString& programFolder, krv::ShippedFileFolders shippedFolders,
        std::function<std::optional<std::string>()> commandEnded) {
  krv::FinishFontConfigWarmUp();
  krv::QtPauser pauser;
  krv::USBIO usb(platform, pauser);
  usb.InitDeviceLink();
  krv::QtPrompter prompter;
  krv::MainWindow window(usb, prompter, store, programFolder, std::move(shippedFolders));
  prompter.SetParent(&window);
  window.SetReaderDirectory(readers);
  window.SetCommandEnded(std::move(commandEnded));
  app.setQuitOnLastWindowClosed(true);
  window.show();
  return app.exec();
}

int Main(int argc, char** argv) {
  krv::StartFontConfigWarmUp();
  QApplication app(argc, argv);
  // The title the per-user store and every message box go by.
  QApplication::setApplicationName(QStringLiteral("USB"));
#ifdef _WIN32
  krv::WindowsHidPlatform platform;
  krv::WindowsDirectory readers;
#else
  krv::HidrawPlatform platform;
  krv::SysfsDirectory readers;
#endif
  krv::UserStore store;
  const QString programFolder = QCoreApplication::applicationDirPath();
  if (const std::optional<int> status =
          krv::RunOnSimulatedReaders(app, QCoreApplication::arguments(), store, programFolder))
    return *status;
  return Run(app, platform, &readers, store, programFolder, ShippedFolders(programFolder));
}

}  // namespace Startup
