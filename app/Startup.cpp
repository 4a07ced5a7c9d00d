#include "app/Startup.h"

#include <QApplication>

#include "app/MainWindow.h"
#include "app/QtPauser.h"
#include "app/QtPrompter.h"
#include "app/UserStore.h"
#include "device/USBIO.h"

#ifdef _WIN32
#include "device/WindowsHidPlatform.h"
#else
#include "app/SimulatedReaders.h"
#include "device/HidrawPlatform.h"
#endif

namespace Startup {

int Run(QApplication& app, krv::HidPlatform& platform, krv::UserStore& store,
        const QString& programFolder) {
  krv::QtPauser pauser;
  krv::USBIO usb(platform, pauser);
  usb.InitDeviceLink();
  krv::QtPrompter prompter;
  krv::MainWindow window(usb, prompter, store, programFolder);
  prompter.SetParent(&window);
  app.setQuitOnLastWindowClosed(true);
  window.show();
  return app.exec();
}

int Main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The title the per-user store and every message box go by.
  QApplication::setApplicationName(QStringLiteral("USB"));
#ifdef _WIN32
  krv::WindowsHidPlatform platform;
#else
  krv::HidrawPlatform platform;
#endif
  krv::UserStore store;
#ifndef _WIN32
  if (const std::optional<int> status = krv::RunOnSimulatedReaders(
          app, QCoreApplication::arguments(), store, QCoreApplication::applicationDirPath()))
    return *status;
#endif
  return Run(app, platform, store, QCoreApplication::applicationDirPath());
}

}  // namespace Startup
