// SPDX-License-Identifier: GPL-3.0-or-later
// The window on simulated readers: the same state file as krvctl's, and what the window sends
// is in the file as each command ends, beside what other programs saved there meanwhile.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#endif

#include "app/SimulatedReaders.h"
#include "files/FileLock.h"
#include "keyboards/KeyboardLayout.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

class SimulatedReadersTest : public AppTest {
 protected:
  // krvconfig --simulated PATH, any main window it shows closed at once: its status, what it said
  // on the error output, and whether a window was shown at all.
  struct Refusal {
    std::optional<int> status;
    std::string error;
    bool windowShown = false;
  };
  Refusal RunClosingAnyWindow(const QString& path) {
    Refusal result;
    // Destroyed with the call, so that it never fires in another test's window.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&result] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow*>(w) && w->isVisible()) {
          result.windowShown = true;
          w->close();
        }
      }
    });
    closer.start(0);
    ::testing::internal::CaptureStderr();
    result.status = Run({QStringLiteral("krvconfig"), QStringLiteral("--simulated"), path});
    result.error = ::testing::internal::GetCapturedStderr();
    return result;
  }
  QString StateFile() const { return temp.filePath(QStringLiteral("state.json")); }
  std::optional<int> Run(const QStringList& arguments) {
    return RunOnSimulatedReaders(*qApp, arguments, *store, ProgramFolder());
  }
  nlohmann::json ReadState() const {
    QFile file(StateFile());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  }
  // As another program saves the file: whole, in one go.
  void WriteState(const nlohmann::json& state) const {
    QFile file(StateFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(state.dump()));
  }
  // The window that RunOnSimulatedReaders shows, once its start-up connect has run.
  static MainWindow* ConnectedWindow() {
    MainWindow* shown = nullptr;
    RunEventsWhile([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<MainWindow*>(w); candidate && candidate->isVisible())
          shown = candidate;
      }
      return !shown || shown->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive();
    });
    return shown;
  }
  // As the operator: the text typed into the first TK2 prefix (string 4), then Update.
  static bool UpdateWith(MainWindow& window, const QString& text) {
    window.findChild<QTabWidget*>(QStringLiteral("uxTab"))->setCurrentIndex(1);
    MainWindow::SetControlText(window.findChild<QObject*>(QStringLiteral("tk2_prefix_01")), text);
    window.findChild<QAbstractButton*>(QStringLiteral("Command_card"))->click();
    return MainWindow::ControlText(window.findChild<QObject*>(QStringLiteral("info")))
        .startsWith(QStringLiteral("finished the Updated."));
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

// Another program (krvctl on the second reader) saves the file while the window is open: the
// window's Update is in the file as soon as the command has ended, and the other program's
// change stays there, then and after the window has closed.
TEST_F(SimulatedReadersTest, AnUpdateIsSavedAsItEndsBesideWhatAnotherProgramSaved) {
  WriteState({{"readers", {{{"path", "sim:a"}}, {{"path", "sim:b"}}}}});
  bool updated = false;
  nlohmann::json whileOpen;
  QTimer::singleShot(0, [&] {
    MainWindow* shown = ConnectedWindow();
    ASSERT_NE(shown, nullptr);
    nlohmann::json state = ReadState();
    state["readers"][1]["strings"] = {"from krvctl"};
    WriteState(state);
    updated = UpdateWith(*shown, QStringLiteral("from the window"));
    whileOpen = ReadState();
    shown->close();
  });
  EXPECT_EQ(Run({QStringLiteral("krvconfig"), QStringLiteral("--simulated"), StateFile()}), 0);
  EXPECT_TRUE(updated);
  for (nlohmann::json state : {whileOpen, ReadState()}) {
    ASSERT_TRUE(state.is_object()) << state;
    EXPECT_EQ(state["readers"][0]["path"], "sim:a");
    EXPECT_EQ(state["readers"][0]["strings"][4], "from the window");
    EXPECT_EQ(state["readers"][1]["strings"][0], "from krvctl");
  }
}

// The swipe test on a simulated reader: after Update the reader types its test card through the
// table it was sent and this computer's keyboard; a keyboard the table was not made for shows in
// the explanations; the whole-layout test writes its characters, compares the swipe with them and
// puts the operator's settings back.
TEST_F(SimulatedReadersTest, TheSwipeTestRunsEndToEndOnASimulatedReader) {
  WriteState({{"readers", {{{"path", "sim:a"}, {"card", {{"track2", "12345=99"}}}}}}});
  struct Swipe {
    QString result;
    QString expected;
  };
  std::vector<Swipe> swipes;
  QString layoutResult, prefixAfter;
  bool updated = false;
  QTimer::singleShot(0, [&] {
    MainWindow* shown = ConnectedWindow();
    ASSERT_NE(shown, nullptr);
    updated = UpdateWith(*shown, QStringLiteral("T2:"));
    const auto swipe = [&](const KeyMapTable& keyboardOf) {
      shown->SetFindKeyboard([keyboardOf](std::string&) -> std::optional<FoundKeyboard> {
        return FoundKeyboard{"test", "the test", LayoutTypedByTable(keyboardOf)};
      });
      shown->SetShowSwipeTest([&](SwipeTestDialog& dialog) {
        dialog.findChild<QAbstractButton*>(QStringLiteral("cmdSimulatedSwipe"))->click();
        dialog.EndSwipe();
        swipes.push_back(
            {dialog.Result(), dialog.findChild<QLineEdit*>(QStringLiteral("txtExpected"))->text()});
      });
      shown->findChild<QAbstractButton*>(QStringLiteral("cmdSwipeTest"))->click();
    };
    swipe(BuiltInEnglishKeyTable());
    // The English table on a German keyboard: the sentinels come out as other characters.
    swipe(BuiltInOthersKeyTable());
    shown->SetShowSwipeTest([&](SwipeTestDialog& dialog) {
      dialog.findChild<QAbstractButton*>(QStringLiteral("cmdLayoutTest"))->click();
      dialog.findChild<QAbstractButton*>(QStringLiteral("cmdSimulatedSwipe"))->click();
      dialog.EndSwipe();
      layoutResult = dialog.Result();
    });
    shown->SetFindKeyboard([](std::string&) -> std::optional<FoundKeyboard> {
      return FoundKeyboard{"test", "the test", LayoutTypedByTable(BuiltInEnglishKeyTable())};
    });
    shown->findChild<QAbstractButton*>(QStringLiteral("cmdSwipeTest"))->click();
    prefixAfter =
        MainWindow::ControlText(shown->findChild<QObject*>(QStringLiteral("package_prefix_01")));
    shown->close();
  });
  EXPECT_EQ(Run({QStringLiteral("krvconfig"), QStringLiteral("--simulated"), StateFile()}), 0);
  ASSERT_TRUE(updated);
  ASSERT_EQ(swipes.size(), 2u);
  // The factory settings read Track 2 only, with its prefix and the package suffix's Enter.
  EXPECT_TRUE(swipes[0].expected.contains(QStringLiteral("T2:;12345=99?")))
      << swipes[0].expected.toStdString();
  EXPECT_TRUE(swipes[0].result.contains(QStringLiteral("Every character arrived as expected")))
      << swipes[0].result.toStdString();
  EXPECT_TRUE(swipes[1].result.contains(QStringLiteral("the table was made for another keyboard")))
      << swipes[1].result.toStdString();
  EXPECT_TRUE(layoutResult.contains(QStringLiteral("Every character arrived as expected")))
      << layoutResult.toStdString();
  EXPECT_TRUE(layoutResult.endsWith(
      QStringLiteral("Your settings were written back to the reader with Update.")))
      << layoutResult.toStdString();
  EXPECT_EQ(prefixAfter, "");
  // The reader holds the operator's settings again, not the test characters.
  EXPECT_EQ(ReadState()["readers"][0]["strings"][0], "");
  EXPECT_EQ(ReadState()["readers"][0]["strings"][4], "T2:");
}

// krvconfig --simulated looks into its own readers when the search finds none, as the window on
// the system's devices looks into the system's.
TEST_F(SimulatedReadersTest, AReaderThatCannotBeOpenedIsDiagnosedInTheNotFoundBox) {
  WriteState({{"readers", {{{"path", "sim:locked"}, {"access", "denied"}}}}});
  std::string boxText;
  int ticks = 0;
  // Destroyed with the test, so that it never fires in another test's window.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxText = box->text().toStdString();
      box->done(QMessageBox::Ok);
      return;
    }
    // Closed once the box was answered, or when none comes at all.
    if (boxText.empty() && ++ticks < 3000)
      return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<MainWindow*>(w) && w->isVisible())
        w->close();
    }
  });
  poll.start(10);
  EXPECT_EQ(Run({QStringLiteral("krvconfig"), QStringLiteral("--simulated"), StateFile()}), 0);
  EXPECT_EQ(boxText.rfind("Device not found. Please attach the device and then run the program "
                          "again.\n\nA reader is attached (sim:locked), but this user may not "
                          "open it (Permission denied). Fix: ",
                          0),
            0u)
      << boxText;
}

struct UnwritableState {
  const char* name;
  const char* path;  // in the test's folder, which holds an ordinary file "plain"
  const char* why = "the file cannot be created there";
  bool pipeAsLock = false;  // a named pipe where the state file's lock goes
};

void PrintTo(const UnwritableState& c, std::ostream* os) {
  *os << c.name;
}

class UnwritableStateTest : public SimulatedReadersTest,
                            public ::testing::WithParamInterface<UnwritableState> {};

// Refused before the window opens rather than after the operator's work, for root too: neither a
// missing folder nor a file in the place of a folder takes a new file, whoever asks.
TEST_P(UnwritableStateTest, IsRefusedBeforeTheWindowOpens) {
  QFile plain(temp.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const QString path = temp.filePath(QString::fromLatin1(GetParam().path));
#ifndef _WIN32
  if (GetParam().pipeAsLock) {
    ASSERT_EQ(::mkfifo(FileLock::CompanionPath(path.toStdString()).c_str(), 0600), 0);
  }
#endif
  const auto [status, error, windowShown] = RunClosingAnyWindow(path);
  EXPECT_EQ(status, 8);
  EXPECT_FALSE(windowShown);
  EXPECT_NE(error.find("The simulated reader's state " + path.toStdString() +
                       " cannot be written: " + GetParam().why),
            std::string::npos)
      << error;
  EXPECT_FALSE(QFile::exists(path));
}

const UnwritableState kUnwritableStates[] = {
    {"missing_folder", "missing/state.json"},
    {"file_for_a_folder", "plain/state.json"},
#ifndef _WIN32
    {"pipe_as_lock", "state.json", "its lock file", true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Paths, UnwritableStateTest, ::testing::ValuesIn(kUnwritableStates),
                         [](const auto& test) { return std::string(test.param.name); });

#ifndef _WIN32
class EndedBySignalTest : public SimulatedReadersTest, public ::testing::WithParamInterface<int> {};

// krvconfig ended by a signal, which runs none of its code: what the Update sent is in the file
// all the same. The window runs in a process of its own that the test can end.
TEST_P(EndedBySignalTest, KeepsWhatTheLastCommandSent) {
  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QStringLiteral(KRV_UPDATE_ON_SIMULATED_READERS), {ProgramFolder(), StateFile()});
  ASSERT_TRUE(program.waitForStarted());
  QByteArray said;
  while (!said.contains('\n') && program.waitForReadyRead(30000))
    said += program.readAllStandardOutput();
  ASSERT_EQ(said.toStdString(), "updated\n");
  ::kill(static_cast<pid_t>(program.processId()), GetParam());
  ASSERT_TRUE(program.waitForFinished());
  EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
  nlohmann::json state = ReadState();
  ASSERT_TRUE(state.is_object()) << "no state file was saved";
  EXPECT_EQ(state["readers"][0]["strings"][4], "from the window") << state;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& test) {
                           return std::string(test.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });
#endif

// An empty name names no file: it is a wrong argument, refused before anything is made in the
// current folder (a lock named "..lock").
TEST_F(SimulatedReadersTest, AnEmptyStateFileNameIsRefusedAsAWrongArgument) {
  const auto [status, error, windowShown] = RunClosingAnyWindow(QString());
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(windowShown);
  EXPECT_NE(error.find("krvconfig: --simulated needs the state file"), std::string::npos) << error;
  EXPECT_FALSE(QFile::exists(QStringLiteral("..lock")));
}

}  // namespace
}  // namespace krv::test
