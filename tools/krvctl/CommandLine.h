// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/krvctl/Failure.h"

namespace krv::ctl {

// Everything the command line says. Options a command does not take are refused when parsing.
struct Options {
  std::string command;  // empty: none given
  bool help = false;
  bool version = false;
  bool json = false;
  std::optional<std::string> simulated;
  std::optional<std::string> device;

  std::optional<std::string> settingsFile;  // write, verify, watch, check
  std::optional<std::string> layout;        // write, verify, watch, check
  std::optional<std::string> output;        // read, layout
  bool dryRun = false;                      // write
  bool verify = false;                      // write
  std::optional<unsigned> count;            // watch
  unsigned pollMilliseconds = 250;          // watch

  std::optional<std::string> keyboard;  // layout: the keyboard's name; none: this computer's
  bool listLayouts = false;             // layout --list

  std::optional<std::string> readMode;  // set-read-mode: "lock" or "lock-off"
  std::optional<std::string> startCode;
  bool passwordStdin = false;
};

Expected<Options> ParseCommandLine(std::span<const std::string> arguments);

// The help of one command, or of the whole tool for an empty name.
std::string_view HelpText(std::string_view command);
bool IsCommand(std::string_view name);

}  // namespace krv::ctl
