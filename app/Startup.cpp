// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <utility>

#include "app/FontConfigWarmUp.h"
#include "app/MainWindow.h"
#include "app/QtPauser.h"
#include "app/QtPrompter.h"
#include "device/USBIO.h"
#include "files/ShippedFolders.h"
#include "files/UserStore.h"

#include "app/SimulatedReaders.h"
#ifdef _WIN32
#include "device/WindowsDirectory.h"
#include "device/WindowsHidPlatform.h"
#else
#include "device/HidrawPlatform.h"
#include "device/SysfsDirectory.h"
#endif

namespace Startup {

krv::ShippedFileFolders ShippedFolders(const QString& programFolder) {
  return krv::ShippedFolders(
      QDir::toNativeSeparators(QDir::cleanPath(programFolder)).toStdString());
}

int Run(QApplication& app, krv::HidPlatform& platform, krv::ReaderDirectory* readers,
        krv::UserStore& store, const QString& programFolder, krv::ShippedFileFolders shippedFolders,
        std::function<std::optional<std::string>()> commandEnded,
        const std::function<void(krv::MainWindow&)>& prepare) {
  krv::FinishFontConfigWarmUp();
  krv::QtPauser pauser;
  krv::USBIO usb(platform, pauser);
  usb.InitDeviceLink();
  krv::QtPrompter prompter;
  krv::MainWindow window(usb, prompter, store, programFolder, std::move(shippedFolders));
  prompter.SetParent(&window);
  window.SetReaderDirectory(readers);
  window.SetCommandEnded(std::move(commandEnded));
  if (prepare)
    prepare(window);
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
