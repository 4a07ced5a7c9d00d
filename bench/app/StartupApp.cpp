// The utility's own start-up, on a simulated host, ending as soon as the main window is first
// shown; or, with --bare, a bare QApplication that quits at once, as the yardstick.
#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/UserStore.h"
#include "device/SimulatedHost.h"

namespace {

// On the main window's first paint, i.e. when it is on screen, prints the monotonic clock (which
// the bench's own clock shares) and quits.
class QuitWhenShown : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!shown_ && event->type() == QEvent::Paint &&
        qobject_cast<krv::MainWindow*>(watched) != nullptr) {
      shown_ = true;
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::printf("%lld\n",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
      std::fflush(stdout);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return false;
  }

 private:
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
  }
  QTemporaryDir folder;
  krv::UserStore store(folder.filePath(QStringLiteral("USB.ini")));
  krv::SimulatedHost host;
  host.addOtherDevices(2);
  host.addReader();
  QuitWhenShown quit;
  app.installEventFilter(&quit);
  return Startup::Run(app, host, store, folder.path());
}
