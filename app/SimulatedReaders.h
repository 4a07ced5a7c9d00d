// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QApplication;

namespace krv {
class UserStore;

// `--simulated STATE.json`: the window on the simulated readers of a state file, the same file
// and fields as krvctl's, so that every path can be tried without a reader. The readers' memory
// is written back to the file as each of the window's commands ends; a file that cannot be read
// or written is refused before the window opens. nullopt when `arguments` (the program's command
// line) hold no such option; otherwise the exit status.
std::optional<int> RunOnSimulatedReaders(QApplication& app, const QStringList& arguments,
                                         UserStore& store, const QString& programFolder);

}  // namespace krv
