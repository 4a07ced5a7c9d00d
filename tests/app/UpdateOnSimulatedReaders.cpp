// SPDX-License-Identifier: GPL-3.0-or-later
// Not a test: krvconfig's start on the simulated readers of a state file, as `krvconfig
// --simulated STATE.json` runs it, with one operator command scripted. Once the start-up connect
// has run, "from the window" is typed into the first TK2 prefix and Update is pressed; "updated"
// on standard output then says that the Update has ended. The window stays open until something
// ends the program, so that a test can end it as a signal would.
//
//   krv_update_on_simulated_readers PROGRAM_FOLDER STATE.json
#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/SimulatedReaders.h"
#include "files/UserStore.h"

namespace {

krv::MainWindow* ShownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<krv::MainWindow*>(widget); window && window->isVisible())
      return window;
  }
  return nullptr;
}

void Update() {
  krv::MainWindow* window = ShownWindow();
  if (!window) {
    std::puts("no window");
    std::fflush(stdout);
    return;
  }
  const QTimer* connect = window->findChild<QTimer*>(QStringLiteral("Timer1"));
  while (connect->isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // As the operator: the ISO tab is built when it is first shown.
  window->findChild<QTabWidget*>(QStringLiteral("uxTab"))->setCurrentIndex(1);
  krv::MainWindow::SetControlText(window->findChild<QObject*>(QStringLiteral("tk2_prefix_01")),
                                  QStringLiteral("from the window"));
  window->findChild<QAbstractButton*>(QStringLiteral("Command_card"))->click();
  const QString pane =
      krv::MainWindow::ControlText(window->findChild<QObject*>(QStringLiteral("info")));
  std::puts(pane.startsWith(QStringLiteral("finished the Updated.")) ? "updated" : "not updated");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: krv_update_on_simulated_readers PROGRAM_FOLDER STATE.json\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("USB"));
  const QString folder = QString::fromLocal8Bit(argv[1]);
  krv::UserStore store((folder + QStringLiteral("/USB.ini")).toStdString());
  QTimer::singleShot(0, &app, Update);
  return krv::RunOnSimulatedReaders(app,
                                    {QStringLiteral("krvconfig"), QStringLiteral("--simulated"),
                                     QString::fromLocal8Bit(argv[2])},
                                    store, folder)
      .value_or(2);
}
