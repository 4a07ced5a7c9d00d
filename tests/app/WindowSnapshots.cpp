// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window, one picture per tab, as the operator sees it with a reader attached:
// a way to look at the layout on a machine without a display or a reader.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "app/MainWindow.h"
#include "device/DeviceLink.h"
#include "files/UserStore.h"
#include "simulated/SimulatedHost.h"
#include "tests/support/RecordingPauser.h"
#include "tests/support/ScriptedPrompter.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  const bool withReader = !(argc > 2 && QString::fromLatin1(argv[2]) == "noreader");

  krv::SimulatedHost host;
  host.addOtherDevices(2);
  if (withReader)
    host.addReader().reader->firmware = "KRV 1.00";
  krv::test::RecordingPauser pauser;
  krv::DeviceLink usb(host, pauser);
  usb.InitDeviceLink();
  krv::test::ScriptedPrompter prompter;
  QTemporaryDir temp;
  krv::UserStore store(temp.filePath(QStringLiteral("USB.ini")).toStdString());
  krv::MainWindow window(usb, prompter, store, QStringLiteral("/opt/krv"));
  window.show();
  window.ConnectReader();

  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("uxTab"));
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    QApplication::processEvents();
    const QString file = QDir(outDir).filePath(QStringLiteral("krv-tab%1.png").arg(tab));
    if (!window.grab().save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    std::printf("%s\n", qPrintable(file));
  }
  return 0;
}
