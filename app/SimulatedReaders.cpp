// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SimulatedReaders.h"

#include <QApplication>
#include <QStringList>
#include <iostream>

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "keyboards/Typing.h"
#include "notation/CodePage.h"
#include "simulated/ReaderSwipe.h"
#include "simulated/SimulatedState.h"

namespace krv {
namespace {

// The same statuses as krvctl's: wrong arguments, and a state file that cannot be used.
constexpr int kUsage = 2;
constexpr int kStateFile = 8;

}  // namespace

std::optional<int> RunOnSimulatedReaders(QApplication& app, const QStringList& arguments,
                                         UserStore& store, const QString& programFolder) {
  const qsizetype option = arguments.indexOf(QStringLiteral("--simulated"));
  if (option < 0)
    return std::nullopt;
  // An empty name would be taken for a file in the current folder, whose lock is "..lock".
  if (option + 1 >= arguments.size() || arguments[option + 1].isEmpty()) {
    std::cerr << "krvconfig: --simulated needs the state file: krvconfig --simulated STATE.json\n";
    return kUsage;
  }
  const std::string path = arguments[option + 1].toStdString();
  std::string problem;
  const std::unique_ptr<SimulatedState> loaded = SimulatedState::Load(path, problem);
  // Refused before the window opens: a file that cannot take the readers' memory would lose the
  // operator's work at the first command.
  const std::optional<std::string> refused = loaded ? loaded->CheckWritable() : problem;
  if (refused) {
    std::cerr << "krvconfig: " << *refused << '\n';
    return kStateFile;
  }
  SimulatedState& state = *loaded;
  // Saved as each command ends rather than when the window closes, so that a signal or a lost
  // display, which end the program without closing the window, lose nothing the readers got.
  const auto save = [&state]() -> std::optional<std::string> {
    const std::optional<std::string> unsaved = state.Save();
    if (unsaved)
      std::cerr << "krvconfig: " << *unsaved << '\n';
    return unsaved;
  };
  // The swipe test's simulated swipe: the connected reader types its test card with the table
  // it was last sent.
  const auto swipes = [&state](MainWindow& window) {
    window.SetSimulatedSwiper([&state](std::string& why) -> std::optional<MainWindow::ReaderKeys> {
      const std::optional<std::string> open = state.OpenReaderPath();
      if (!open) {
        why = "no reader is connected: press Connect first.";
        return std::nullopt;
      }
      const ReaderModel& reader = *state.Reader(*open);
      MainWindow::ReaderKeys keys;
      for (const char byte : SwipeText(reader, state.Card(*open).value_or(DefaultTestCard())))
        keys.intended += codepage::ToChar(static_cast<std::uint8_t>(byte));
      keys.presses = KeyPressesFor(keys.intended, reader.keyLayout);
      if (keys.presses.empty()) {
        why =
            "its layout table has no key for anything it would type: press Update to send it "
            "one.";
        return std::nullopt;
      }
      return keys;
    });
  };
  const int status = Startup::Run(app, state.platform(), &state, store, programFolder,
                                  Startup::ShippedFolders(programFolder), save, swipes);
  // Whatever a failed save left unsaved is tried once more.
  if (const std::optional<std::string> unsaved = state.Save()) {
    std::cerr << "krvconfig: " << *unsaved << '\n';
    return kStateFile;
  }
  return status;
}

}  // namespace krv
