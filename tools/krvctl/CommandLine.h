// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/krvctl/Failure.h"

namespace krv::ctl {

class Session;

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

// Where an option's value goes. A flag sets its bool and takes no value; the others take one. A
// number must be whole and above 0: each counts or waits for something, where 0 would do nothing.
using OptionTarget = std::variant<bool Options::*, std::optional<std::string> Options::*,
                                  std::optional<unsigned> Options::*, unsigned Options::*>;

struct Option {
  std::string_view name = {};       // "--output"
  std::string_view shortName = {};  // "-o", or empty
  OptionTarget target = {};
  // For a value that may not be empty: the message, after the option, that refuses an empty one.
  std::string_view emptyRefusal = {};

  bool IsSpelled(std::string_view spelling) const {
    return spelling == name || (!shortName.empty() && spelling == shortName);
  }
  bool TakesValue() const { return !std::holds_alternative<bool Options::*>(target); }
};

// The one argument a command may take after its name besides options.
struct Operand {
  std::optional<std::string> Options::*target = nullptr;  // none: the command takes no operand
  std::string_view needs = {};  // "one settings file (FILE.map)": what "krvctl COMMAND needs"
  bool optional = false;
};

// Everything krvctl knows about one command: the parser, the help and the dispatch read it.
struct Command {
  std::string_view name = {};
  std::string_view summary = {};            // its line in the tool's help
  std::vector<const Option*> options = {};  // besides the options of every command
  Operand operand = {};
  // What the parsed options and operand must agree on: the mistake, if any.
  std::optional<std::string> (*check)(const Options&) = nullptr;
  ExitCode (*run)(Session&) = nullptr;
  // It sends the readers something (unless --dry-run), which a state file must then keep.
  bool changesReaders = false;
  std::string_view help = {};  // `krvctl COMMAND --help`
};

// The tool as it declares itself (CommandTable.cpp), where adding a command is adding its
// declaration.
struct CommandTable {
  std::vector<Command> commands = {};  // in the order the tool's help lists them
  std::vector<const Option*> commonOptions = {};
  // The tool's help before and after the list of commands made from their summaries.
  std::string_view helpBeforeCommands = {};
  std::string_view helpAfterCommands = {};
  std::string_view simulatedHelp = {};  // `krvctl help simulated`: the state file
};
const CommandTable& KrvctlCommands();

const Command* FindCommand(std::string_view name);
bool IsCommand(std::string_view name);

Expected<Options> ParseCommandLine(std::span<const std::string> arguments);

// The help of one command, or of the whole tool for an empty name.
std::string HelpText(std::string_view command);

}  // namespace krv::ctl
