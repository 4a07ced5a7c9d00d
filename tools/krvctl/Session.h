// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <istream>
#include <memory>

#include "tools/krvctl/Backend.h"
#include "tools/krvctl/CommandLine.h"
#include "tools/krvctl/Output.h"
#include "tools/krvctl/ReaderLink.h"
#include "tools/krvctl/SettingsPlan.h"

namespace krv::ctl {

// What a command works with: its options, its output, the standard input, and the backend,
// which is opened only when the command gets to the reader, so that a mistake in a file is
// reported before any state file is touched.
class Session {
 public:
  Session(const Options& given, Output& output, std::istream& input)
      : options(given), out(output), in(input) {}

  Expected<Backend*> backend();
  // Ends the command: the simulated readers' memory is saved whatever the outcome, as a real
  // reader keeps what it received.
  ExitCode Finish(ExitCode code);

  const Options& options;
  Output& out;
  std::istream& in;

 private:
  std::unique_ptr<Backend> backend_;
};

// The layout file a settings file's language is sent with: --layout, or for L:1 without it the
// file chosen in the utility's window; which one is used, or why --layout is not, is told.
std::optional<std::string> LayoutFileFor(Session& session, const SettingsForm& form);

// The settings file and the reports write sends, with the warnings about them told.
struct PreparedWrite {
  SettingsForm form;
  WritePlan plan;
};
Expected<PreparedWrite> PrepareWrite(Session& session);

// The reader --device names, or the only one attached: the core's choice, with what helps
// at the command line and the exit status when there is none.
Expected<std::string> ReaderToUse(ReaderDirectory& directory,
                                  const std::optional<std::string>& device);

// The reader a command works on, from --device or the only one attached.
Expected<std::string> ChosenReader(Session& session, Backend& backend);

// Tells the failure and ends the command with its code.
ExitCode Fail(Session& session, const Failure& failure);

// Runs `command` on the chosen reader once it is open. A reader that cannot be found or opened
// ends the command with the reason, before `command` runs.
using ReaderCommand = std::function<ExitCode(const std::string& path, ReaderLink& link)>;
ExitCode WithChosenReader(Session& session, const ReaderCommand& command);

}  // namespace krv::ctl
