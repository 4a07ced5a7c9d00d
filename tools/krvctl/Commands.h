// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "settings/ReaderReadBack.h"
#include "tools/krvctl/Session.h"

namespace krv::ctl {

// The whole tool: arguments in, exit status out. `resultsToTerminal`: `out` is shown on a
// terminal, where even a settings file's own bytes go out escaped.
int RunKrvctl(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
              std::ostream& err, bool resultsToTerminal);

// What each command does; CommandTable.cpp names them and says which runs for which name.
ExitCode ListReaders(Session& session);
ExitCode ShowInfo(Session& session);
ExitCode ReadSettings(Session& session);
ExitCode WriteSettings(Session& session);
ExitCode VerifySettings(Session& session);
ExitCode Watch(Session& session);
ExitCode SetReadMode(Session& session);
ExitCode CheckSettings(Session& session);
ExitCode MakeLayout(Session& session);

// One line per difference, as verify prints them.
void ReportDifferences(Output& out, const std::vector<Difference>& differences);

}  // namespace krv::ctl
