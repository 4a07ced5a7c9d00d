// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/CommandLine.h"

#include <algorithm>
#include <charconv>

namespace krv::ctl {
namespace {

// `krvctl help COMMAND` is `krvctl COMMAND --help`; the word is no command of its own.
constexpr std::string_view kHelpWord = "help";
// The help topic that is no command: the state file of --simulated.
constexpr std::string_view kSimulatedTopic = "simulated";

const Option* Find(const std::vector<const Option*>& options, std::string_view spelling) {
  const auto found = std::find_if(options.begin(), options.end(), [&](const Option* option) {
    return option->IsSpelled(spelling);
  });
  return found == options.end() ? nullptr : *found;
}

// Any command's option of that spelling, whatever the command: whether it takes a value decides
// what the next argument is before the command is known.
const Option* FindOption(std::string_view spelling) {
  const CommandTable& table = KrvctlCommands();
  if (const Option* option = Find(table.commonOptions, spelling))
    return option;
  for (const Command& command : table.commands) {
    if (const Option* option = Find(command.options, spelling))
      return option;
  }
  return nullptr;
}

// A secret on the command line lands in the shell's history and in every user's process list.
// An option of ours is none, however it is spelled (--password-stdin).
bool LooksLikePassword(std::string_view option) {
  return (option.starts_with("--pass") || option == "-p" || option.starts_with("--pwd")) &&
         FindOption(option) == nullptr;
}

Failure Usage(const std::string& message, std::string_view command) {
  const std::string help =
      command.empty() ? "krvctl --help" : "krvctl " + std::string(command) + " --help";
  return Failure{ExitCode::Usage, message + " (`" + help + "` shows the usage)."};
}

std::optional<unsigned> Number(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Puts the option's value, or for a flag true, where the option says.
Status Store(Options& o, const Option& option, const std::string& spelling,
             const std::string& value) {
  if (const auto* flag = std::get_if<bool Options::*>(&option.target)) {
    o.** flag = true;
    return std::nullopt;
  }
  if (const auto* text = std::get_if<std::optional<std::string> Options::*>(&option.target)) {
    if (value.empty() && !option.emptyRefusal.empty())
      return Usage(spelling + " " + std::string(option.emptyRefusal), o.command);
    o.** text = value;
    return std::nullopt;
  }
  const std::optional<unsigned> number = Number(value);
  if (!number || *number == 0)
    return Usage(spelling + " needs a whole number above 0", o.command);
  if (const auto* count = std::get_if<std::optional<unsigned> Options::*>(&option.target))
    o.** count = *number;
  else
    o.*std::get<unsigned Options::*>(option.target) = *number;
  return std::nullopt;
}

}  // namespace

const Command* FindCommand(std::string_view name) {
  for (const Command& command : KrvctlCommands().commands) {
    if (command.name == name)
      return &command;
  }
  return nullptr;
}

bool IsCommand(std::string_view name) {
  return FindCommand(name) != nullptr;
}

std::string HelpText(std::string_view command) {
  const CommandTable& table = KrvctlCommands();
  if (command == kSimulatedTopic)
    return std::string(table.simulatedHelp);
  if (const Command* found = FindCommand(command))
    return std::string(found->help);
  // One line a command, its summary lined up past the longest name.
  std::size_t width = 0;
  for (const Command& c : table.commands) width = std::max(width, c.name.size());
  std::string help(table.helpBeforeCommands);
  for (const Command& c : table.commands) {
    help += "  " + std::string(c.name) + std::string(width - c.name.size() + 2, ' ');
    help += std::string(c.summary) + "\n";
  }
  return help + std::string(table.helpAfterCommands);
}

Expected<Options> ParseCommandLine(std::span<const std::string> arguments) {
  Options o;
  std::vector<std::string> operands;
  std::vector<std::string> options;  // checked once the command is known
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      if (o.command.empty() && !optionsEnded && operands.empty() && argument != "-") {
        o.command = argument;
        if (o.command == kHelpWord) {
          o.help = true;
          o.command.clear();
          // `krvctl help write` shows the help of write, `krvctl help simulated` the state file.
          if (i + 1 < arguments.size() &&
              (IsCommand(arguments[i + 1]) || arguments[i + 1] == kSimulatedTopic)) {
            o.command = arguments[++i];
          }
          return o;
        }
      } else {
        operands.push_back(argument);
      }
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string spelling = argument.substr(0, equals);
    if (LooksLikePassword(spelling)) {
      return Usage(
          "krvctl never takes a password from the command line, where the shell history and "
          "other users would see it: type it when asked, or pipe it in with --password-stdin",
          o.command);
    }
    // An option no command has is refused once the command is known, by the same message as
    // another command's option.
    const Option* option = FindOption(spelling);
    std::string value;
    if (option && option->TakesValue()) {
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return Usage(spelling + " needs a value", o.command);
      }
    } else if (equals != std::string::npos) {
      return Usage(spelling + " takes no value", o.command);
    }
    options.push_back(spelling);
    if (option) {
      if (Status problem = Store(o, *option, spelling, value))
        return *problem;
    }
  }
  if (o.help || o.version) {
    if (!o.command.empty() && !IsCommand(o.command))
      o.command.clear();
    return o;
  }
  if (o.command.empty())
    return Usage("No command given", "");
  const Command* command = FindCommand(o.command);
  if (!command)
    return Usage("Unknown command \"" + o.command + "\"", "");
  for (const std::string& option : options) {
    if (!Find(KrvctlCommands().commonOptions, option) && !Find(command->options, option))
      return Usage("krvctl " + o.command + " has no option " + option, o.command);
  }
  const Operand& operand = command->operand;
  const std::size_t wanted = operand.target ? 1 : 0;
  if (operands.size() != wanted && !(operand.optional && operands.empty())) {
    if (wanted == 0)
      return Usage("krvctl " + o.command + " takes no further arguments", o.command);
    return Usage("krvctl " + o.command + " needs " + std::string(operand.needs), o.command);
  }
  if (operand.target && !operands.empty())
    o.*operand.target = operands[0];
  if (command->check) {
    if (const std::optional<std::string> mistake = command->check(o))
      return Usage(*mistake, o.command);
  }
  return o;
}

}  // namespace krv::ctl
