// The window on simulated readers: the same state file as krvctl's, and what the window sends
// is in the file once it has closed.
#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "app/SimulatedReaders.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

class SimulatedReadersTest : public AppTest {
 protected:
  QString StateFile() const { return temp.filePath(QStringLiteral("state.json")); }
  std::optional<int> Run(const QStringList& arguments) {
    return RunOnSimulatedReaders(*qApp, arguments, *store, ProgramFolder());
  }
};

TEST_F(SimulatedReadersTest, WithoutTheOptionNothingRuns) {
  EXPECT_EQ(Run({QStringLiteral("krvconfig")}), std::nullopt);
}

TEST_F(SimulatedReadersTest, AMissingOrBrokenStateFileEndsWithItsStatus) {
  EXPECT_EQ(Run({QStringLiteral("krvconfig"), QStringLiteral("--simulated")}), 2);
  QFile broken(StateFile());
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("{\"readers\": [{\"colour\": \"red\"}]}");
  broken.close();
  EXPECT_EQ(Run({QStringLiteral("krvconfig"), QStringLiteral("--simulated"), StateFile()}), 8);
}

TEST_F(SimulatedReadersTest, WhatTheWindowWritesIsKeptInTheStateFile) {
  bool updated = false;
  QTimer::singleShot(0, [&] {
    MainWindow* shown = nullptr;
    RunEventsWhile([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<MainWindow*>(w); candidate && candidate->isVisible())
          shown = candidate;
      }
      return !shown || shown->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive();
    });
    ASSERT_NE(shown, nullptr);
    // As the operator: the ISO tab is built when it is first shown.
    shown->findChild<QTabWidget*>(QStringLiteral("uxTab"))->setCurrentIndex(1);
    MainWindow::SetControlText(shown->findChild<QObject*>(QStringLiteral("tk2_prefix_01")),
                               QStringLiteral("from the window"));
    shown->findChild<QAbstractButton*>(QStringLiteral("Command_card"))->click();
    updated = MainWindow::ControlText(shown->findChild<QObject*>(QStringLiteral("info")))
                  .startsWith(QStringLiteral("finished the Updated."));
    shown->close();
  });
  EXPECT_EQ(Run({QStringLiteral("krvconfig"), QStringLiteral("--simulated"), StateFile()}), 0);
  EXPECT_TRUE(updated);
  QFile state(StateFile());
  ASSERT_TRUE(state.open(QIODevice::ReadOnly));
  const auto json = nlohmann::json::parse(state.readAll().toStdString());
  EXPECT_EQ(json["readers"][0]["strings"][4], "from the window");
}

}  // namespace
}  // namespace krv::test
