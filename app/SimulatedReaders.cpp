#include "app/SimulatedReaders.h"

#include <QApplication>
#include <QStringList>
#include <iostream>

#include "app/Startup.h"
#include "tools/krvctl/SimulatedState.h"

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
  if (option + 1 >= arguments.size()) {
    std::cerr << "krvconfig: --simulated needs the state file: krvconfig --simulated STATE.json\n";
    return kUsage;
  }
  const std::string path = arguments[option + 1].toStdString();
  ctl::Expected<std::unique_ptr<ctl::SimulatedState>> state = ctl::SimulatedState::Load(path);
  if (!state) {
    std::cerr << "krvconfig: " << state.failure().message << '\n';
    return kStateFile;
  }
  const int status = Startup::Run(app, (*state)->platform(), store, programFolder,
                                  Startup::ShippedFolders(programFolder));
  if (const ctl::Status saved = (*state)->Save()) {
    std::cerr << "krvconfig: " << saved->message << '\n';
    return kStateFile;
  }
  return status;
}

}  // namespace krv
