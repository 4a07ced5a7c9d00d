// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <utility>

#include "app/FontConfigWarmUp.h"
#include "app/MainWindow.h"
#include "app/QtPauser.h"
#include "app/QtPrompter.h"
#include "app/SimulatedReaders.h"
#include "device/DeviceLink.h"
#include "device/SystemHid.h"
#include "files/ShippedFolders.h"
#include "files/UserStore.h"

namespace Startup {

// Brings the program up. Main builds the application, the HID access and the user store, hands
// over to the simulated readers when the command line asks for them, and otherwise calls Run,
// which joins the device link, prompter and main window and stays in the event loop until the
// window closes.
krv::ShippedFileFolders ShippedFolders(const QString& programFolder) {
  return krv::ShippedFolders(
      QDir::toNativeSeparators(QDir::cleanPath(programFolder)).toStdString());
}

int Run(QApplication& app, krv::HidPlatform& platform, krv::ReaderDirectory* readers,
        krv::UserStore& store, const QString& programFolder, krv::ShippedFileFolders shippedFolders,
        std::function<std::optional<std::string>()> commandEnded,
        const std::function<void(krv::MainWindow&)>& prepare) {
  krv::FinishFontConfigWarmUp();
  // The order of these locals matters: the window is destroyed first, then the prompter, the link
  // and the pauser, so nothing outlives what it was given.
  krv::QtPauser pauser;
  krv::DeviceLink usb(platform, pauser);
  usb.InitDeviceLink();
  krv::QtPrompter prompter;
  krv::MainWindow window(usb, prompter, store, programFolder, std::move(shippedFolders));
  // The window's constructor needs the prompter, so the prompter can get its parent only
  // afterwards.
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
  // Run borrows the platform and the directory from this object, which therefore has to live until
  // Run returns.
  const krv::SystemHid system = krv::OpenSystemHid();
  krv::UserStore store;
  const QString programFolder = QCoreApplication::applicationDirPath();
  if (const std::optional<int> status =
          krv::RunOnSimulatedReaders(app, QCoreApplication::arguments(), store, programFolder))
    return *status;
  return Run(app, *system.platform, system.directory.get(), store, programFolder,
             ShippedFolders(programFolder));
}

}  // namespace Startup
