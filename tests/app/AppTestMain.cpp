// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <vector>

#ifdef _WIN32
#include <QProcessEnvironment>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // Wine hands no variable named QT_* to a Windows program, so CTest passes them as KRV_QT_*.
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString renamedPrefix = QStringLiteral("KRV_QT_");
  for (const QString& name : environment.keys()) {
    if (name.startsWith(renamedPrefix))
      qputenv(name.mid(4).toLocal8Bit().constData(), environment.value(name).toLocal8Bit());
  }
#ifdef KRV_TEST_FONT_DIR
  // The offscreen platform reads font files from a folder; Windows has no such folder of its
  // own, and without fonts every glyph is drawn alike.
  if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
    qputenv("QT_QPA_FONTDIR", KRV_TEST_FONT_DIR);
#endif
#endif
  // Test discovery runs this program too, without the test's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  std::vector<char*> arguments(argv, argv + argc);
#ifdef _WIN32
  // An argument reaches Qt however the program was started, through Wine or a Windows shell.
  QByteArray platformOption = QByteArrayLiteral("-platform");
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  arguments.push_back(platformOption.data());
  arguments.push_back(platform.data());
#endif
  arguments.push_back(nullptr);
  int qtArgc = static_cast<int>(arguments.size()) - 1;
  QApplication app(qtArgc, arguments.data());
  QApplication::setApplicationName(QStringLiteral("USB"));
  return RUN_ALL_TESTS();
}
