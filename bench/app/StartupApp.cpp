// SPDX-License-Identifier: GPL-3.0-or-later
// The utility's own start-up on a simulated host, with a default settings file beside it as an
// installation has, ending at the main window's first paint; or, with --reference, a program that
// shows an empty QWidget and ends at its first paint, as the yardstick; or, with --reference-text,
// one that shows a single line of text, which tells how much of any window's start-up is the
// toolkit's text set-up on this platform. Each prints the monotonic clock (which the bench's own
// clock shares) at that paint. The platform is the caller's
// (QT_QPA_PLATFORM), offscreen when none is given. --program-folder DIR starts the utility from
// DIR as an installed program, making the default settings file there when it is missing;
// --without-default-file starts it as an installation without its file would, on the box about
// it, which is how the bench's bound on the first paint is tested.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/FontConfigWarmUp.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "files/FileBytes.h"
#include "files/ShippedFiles.h"
#include "files/UserStore.h"
#include "settings/SettingFile.h"
#include "simulated/SimulatedHost.h"

namespace {

class QuitOnFirstPaint : public QObject {
 public:
  explicit QuitOnFirstPaint(const QWidget* window = nullptr) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && event->type() == QEvent::Paint && IsTheWindow(watched)) {
      painted_ = true;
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
  // The utility's window is made inside the start-up, so it is known by its class.
  bool IsTheWindow(QObject* watched) const {
    return window_ ? watched == window_ : qobject_cast<krv::MainWindow*>(watched) != nullptr;
  }

  const QWidget* window_;
  bool painted_ = false;
};

QString DefaultSettingFilePath(const QString& folder) {
  return folder + QLatin1Char('/') + QString::fromUtf8(krv::kDefaultSettingFileName.data());
}

// The default settings file an installation ships, so that the start-up has no box to wait on.
bool PutDefaultSettingFile(const QString& folder) {
  const auto bytes = krv::WriteSettingFileBytes(krv::SettingsForm::Initial());
  std::string error;
  return bytes &&
         krv::ReplaceFileBytes(DefaultSettingFilePath(folder).toStdString(), *bytes, error);
}

bool HasDefaultSettingFile(const QString& folder) {
  return QFileInfo(DefaultSettingFilePath(folder)).isFile();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the utility's own main; the reference programs are what any program would be.
  const bool reference = argc > 1 && std::strcmp(argv[1], "--reference") == 0;
  const bool referenceText = argc > 1 && std::strcmp(argv[1], "--reference-text") == 0;
  if (!reference && !referenceText)
    krv::StartFontConfigWarmUp();
  QApplication app(argc, argv);
  if (reference || referenceText) {
    std::unique_ptr<QWidget> window;
    if (referenceText)
      window = std::make_unique<QLabel>(QStringLiteral("Card reader settings"));
    else
      window = std::make_unique<QWidget>();
    QuitOnFirstPaint quit(window.get());
    app.installEventFilter(&quit);
    window->show();
    return app.exec();
  }
  const bool withoutFile = argc > 1 && std::strcmp(argv[1], "--without-default-file") == 0;
  const bool givenFolder = argc > 2 && std::strcmp(argv[1], "--program-folder") == 0;
  std::optional<QTemporaryDir> scratch;
  QString folder;
  bool ready = false;
  if (givenFolder) {
    // An installation's folder holds its default settings file before the program starts: it is
    // made once, by the first run, so that making it does not count as the start-up's own work.
    folder = QString::fromLocal8Bit(argv[2]);
    ready =
        QDir().mkpath(folder) && (HasDefaultSettingFile(folder) || PutDefaultSettingFile(folder));
  } else {
    scratch.emplace();
    folder = scratch->path();
    ready = scratch->isValid() && (withoutFile || PutDefaultSettingFile(folder));
  }
  if (!ready) {
    std::fprintf(stderr, "startup: no folder with a default settings file\n");
    return 1;
  }
  krv::UserStore store((folder + QStringLiteral("/USB.ini")).toStdString());
  krv::SimulatedHost host;
  host.addOtherDevices(2);
  host.addReader();
  QuitOnFirstPaint quit;
  app.installEventFilter(&quit);
  // Only the scratch folder, when the operator's own folders might hold a file.
  // The reader is attached, so no search ends without one and nothing needs looking into.
  return Startup::Run(app, host, nullptr, store, folder,
                      withoutFile ? krv::ShippedFileFolders{} : Startup::ShippedFolders(folder));
}
