// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/MainWindow.h"
#include "device/DeviceLink.h"
#include "files/UserStore.h"
#include "settings/SettingFile.h"
#include "simulated/SimulatedHost.h"
#include "tests/support/RecordingPauser.h"
#include "tests/support/ScriptedPrompter.h"

namespace krv::test {

// The main window on a simulated host, with waits recorded, message boxes answered from a script
// and the per-user store in a temporary file.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    store = std::make_unique<UserStore>(temp.filePath(QStringLiteral("USB.ini")).toStdString());
    usb.InitDeviceLink();
    const std::vector<std::uint8_t> initial = *WriteSettingFileBytes(SettingsForm::Initial());
    WriteDefaultSettingFile(std::string(initial.begin(), initial.end()));
  }

  QString ProgramFolder() const { return temp.filePath(QStringLiteral("program")); }
  QString DefaultSettingFile() const {
    return ProgramFolder() + QStringLiteral("/KRV_default.Map");
  }

  // The default settings file of an installation: it holds the window's own initial values, so
  // the window starts as it would without one, but without the box about a missing file.
  void WriteDefaultSettingFile(const std::string& content) {
    QDir().mkpath(ProgramFolder());
    QFile file(DefaultSettingFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), static_cast<qint64>(content.size()));
  }
  void RemoveDefaultSettingFile() { QFile::remove(DefaultSettingFile()); }

  // The window as the start-up shows it, before Timer1 has ticked.
  MainWindow& Open() {
    window = std::make_unique<MainWindow>(usb, prompter, *store, ProgramFolder());
    window->show();
    return *window;
  }

  // The window after the start-up connect has run.
  MainWindow& StartUp() {
    Open();
    RunEventsWhile([this] { return StartUpTimer()->isActive(); });
    return *window;
  }

  // Processes window events while `condition` holds, for at most `limitMs`.
  template <class Condition>
  static void RunEventsWhile(Condition condition, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (condition() && clock.elapsed() < limitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }
  static void RunEventsFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    RunEventsWhile([&] { return clock.elapsed() < ms; }, ms + 1000);
  }

  // Tabs not shown yet are built first, so that their controls are found too.
  template <class Control = QWidget>
  Control* Find(const QString& name) const {
    window->BuildAllTabs();
    return window->findChild<Control*>(name);
  }
  QTimer* StartUpTimer() const { return window->findChild<QTimer*>(QStringLiteral("Timer1")); }
  // The text the operator reads on a control, whatever its kind.
  // What is on screen, which for a multi-line box differs from the program's text: a line break
  // shows as one character there.
  static QString Shown(const QObject* control) {
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(control))
      return box->toPlainText();
    return MainWindow::ControlText(control);
  }
  QString Text(const QString& name) const {
    const QObject* control = Find<QObject>(name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return Shown(control);
  }
  void Click(const QString& name) const {
    auto* button = Find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
  }
  // A screen reader's Toggle on an option or check box: it checks the control without a click.
  void Toggle(const QString& name) const {
    auto* button = Find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
  }
  // What the operator sees of a control being enabled, before any parent's state is applied.
  static bool OwnEnabled(const QWidget* control) {
    return !control->testAttribute(Qt::WA_ForceDisabled);
  }

  SimulatedHost host;
  RecordingPauser pauser;
  DeviceLink usb{host, pauser};
  ScriptedPrompter prompter;
  QTemporaryDir temp;
  std::unique_ptr<UserStore> store;
  std::unique_ptr<MainWindow> window;
};

}  // namespace krv::test
