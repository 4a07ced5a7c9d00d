// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace krv::ctl {
namespace {

constexpr std::string_view kToolHelp =
    R"(Usage: krvctl [--json] [--simulated STATE.json] [--device PATH] COMMAND [ARGS]

Prepares magnetic-stripe card readers from the command line, with the settings files (.map)
and layout files (.key) of the configuration utility.

Commands:
  list           every HID interface with the reader's IDs, and whether it can be opened
  info           the reader's path and firmware version
  read           read the reader's settings into a settings file
  write          write a settings file into the reader
  verify         compare the reader with a settings file
  watch          provisioning station: write and verify every reader that is plugged in
  set-read-mode  change the JIS II read mode (asks for the JIS2 password)
  check          which characters of a settings file its keyboard layout cannot type
  layout         a layout file for a keyboard, from the system's keyboard data

Options for every command:
  --json                 one JSON object per result line
  --simulated STATE.json work with the simulated readers kept in that file (created with one
                         factory-fresh reader when missing), not with the machine's devices;
                         `krvctl help simulated` describes the file
  --device PATH          the reader to use when several are attached (see `krvctl list`)
  -h, --help             this help; `krvctl COMMAND --help` for a command's
  --version              the tool's version and licence

Results go to standard output, messages to standard error.

Exit status:
  0  done
  1  verify: the reader and the file differ; watch: at least one reader failed;
     check: the layout cannot type every character as itself
  2  wrong arguments, or several readers are attached and no --device was given
  3  no reader found (or --device names none)
  4  a reader is attached but cannot be opened (permission, busy or failing)
  5  a report to or from the reader failed, or it was unplugged meanwhile
  6  a settings or layout file cannot be read, has an error, or cannot be written;
     or the results could not be written to standard output (a full disk)
  7  set-read-mode: the password was not accepted
  8  --simulated: the state file cannot be read or written (write, watch and
     set-read-mode check this before they send anything)
  9  set-read-mode: the password cannot be checked (its store cannot be read)
  130  interrupted before the work was done
)";

constexpr std::string_view kListHelp = R"(Usage: krvctl list [--json]

Lists every HID interface with the reader's IDs (0d3a:001b), one per line: its path and whether
it can be opened, with the one-line fix where there is one:
  ready            it can be opened; the other commands can use it
  no-permission    it is attached but this user may not open it (fix: the udev rule)
  busy-or-failing  it is held by another program or does not answer
The interfaces are found from what the system publishes (sysfs on Linux), without opening any
other device.

Exit status: 0 when a reader is ready, 3 when none is attached, 4 when none can be opened.
)";

constexpr std::string_view kInfoHelp = R"(Usage: krvctl info [--device PATH] [--json]

Prints the reader's path and its firmware version text.
)";

constexpr std::string_view kReadHelp = R"(Usage: krvctl read [-o FILE.map] [--device PATH] [--json]

Reads the reader's fourteen strings and its configuration record, as the utility's Restore
does, and writes them as a settings file, starting from the utility's initial values (the
language is English). The keyboard layout cannot be read back from a reader.

  -o, --output FILE.map  write the settings file there (replaced only once complete);
                         without it, or with "-", the file goes to standard output.
                         With --json the settings are printed as one JSON object.
)";

constexpr std::string_view kWriteHelp =
    R"(Usage: krvctl write FILE.map [--layout FILE.key] [--verify] [--dry-run] [--device PATH]

Applies the settings file as the utility's Open does (on the initial values, with the same
rules), then sends what its Update sends: the keyboard layout table chosen by the file's
language (L:0 the built-in English table, L:1 "Others" from the layout file), strings 0 to 12,
and the configuration record. Both files are checked before the first report is sent: a
mistake in either leaves the reader untouched. The JIS II read mode is not written (see
set-read-mode).

  --layout FILE.key  the layout file for L:1; without it, the file last chosen in the
                     utility's window, or else the German layout file (germany.key)
                     shipped with the utility, as the window does
  --verify           read the reader back afterwards and compare, as `krvctl verify` does
  --dry-run          print every report that would be sent, in hex, one per line, and send
                     nothing (no reader needed)

Characters the chosen layout cannot type as themselves are told as notes on standard error, as
`krvctl check` prints them; they do not stop the write.
)";

constexpr std::string_view kVerifyHelp =
    R"(Usage: krvctl verify FILE.map [--layout FILE.key] [--device PATH] [--json]

Reads the reader back and compares it field by field with the settings file: strings 0 to 12
and the configuration record, as write sends them. Each difference is printed as
"KEY: file VALUE, reader VALUE". The layout table cannot be read back and the read mode is
written only by set-read-mode, so neither is compared. The notes of `krvctl check` go to
standard error, for the layout write would send.

  --layout FILE.key  as for write

Exit status: 0 when they agree, 1 when they differ.
)";

constexpr std::string_view kWatchHelp =
    R"(Usage: krvctl watch FILE.map [--layout FILE.key] [--count N] [--poll-ms MS] [--json]

The provisioning station: waits for readers to be plugged in and writes and verifies each one,
printing one line per reader (path, firmware, result, time taken). A reader that fails is
reported and the station goes on with the next; a reader is done again only after it has been
unplugged. Ctrl+C ends the watch (a reader being written is finished first) with a summary.

  --layout FILE.key  as for write
  --count N          end after N readers
  --poll-ms MS       how often to look for new readers (default 250)

Exit status: 0 when every reader was written and verified, 1 when any failed, 130 when the
watch was ended before the N readers of --count (the summary is printed all the same).
)";

constexpr std::string_view kSetReadModeHelp =
    R"(Usage: krvctl set-read-mode lock|lock-off [--start CODE] [--password-stdin] [--device PATH]

Changes the reader's JIS II read mode, as the utility's "Change mode..." does, behind the same
JIS2 password (shared with the utility's window). The password is read from the terminal
without echo, or, with --password-stdin, from the first line of standard input; it is never
taken from the command line.

  lock | lock-off  the read mode to set
  --start CODE     the start code (display text, "<CR>" allowed); empty when not given
  --password-stdin read the password from standard input

Exit status: 0 when the mode was written, 7 when the password was not accepted.
)";

constexpr std::string_view kSimulatedHelp = R"(Usage: krvctl --simulated STATE.json COMMAND [ARGS]

Runs any command against simulated readers kept in a JSON file, so that the tool can be tried
and scripts tested without a reader. A missing file starts one factory-fresh reader and is
created; as each command ends (watch: after each reader) the memory of the readers it changed is
written back, beside what other programs using the file saved meanwhile. All fields are optional:

{
  "readers": [{                        one object per simulated reader
    "path": "sim:reader",              its path (default sim:reader, sim:reader2, ...)
    "firmware": "KRV-SIM V1.00",       its firmware version text
    "record": "020202253f3b3f2a3f00014c01250125",
                                       the 16 configuration bytes, in hex
    "strings": ["", "\r\n"],           the 14 strings, one Windows-1252 character per byte;
                                       JSON escapes such as \r\n allowed
    "keyLayout": ["00...", "...", "...", "..."],
                                       the layout table: 4 blocks of 256 hex digits
    "card": {"track1": "B41^A/B^30", "track2": "41=30", "jis2": "AB12"},
                                       the test card it reads when swiped: a track left
                                       out is blank; without a card, a default test card
    "reportLength": 131,               its feature report length
    "access": "ok",                    ok, denied, busy or failing: how opening it goes
    "present": true,                   plugged in when the command starts
    "plugAtPoll": 3,                   watch: plugged in at its 3rd look for readers
    "unplugAtPoll": 5,                 watch: pulled out at its 5th look (both take lists)
    "unplugAfterCalls": 12,            pulled out once it has answered 12 feature reports
    "failOnCall": {"SetFeature": 3}    its 3rd SetFeature fails (a list fails several);
                                       also Open, Attributes, GetPreparsedData,
                                       FeatureReportByteLength and GetFeature
  }],
  "otherInterfaces": [                 other HID devices beside the readers
    {"path": "sim:mouse", "ids": "046d:c52b", "access": "ok", "present": true}
  ],
  "failOnCall": {"GetFeature": 2}      the nth call of that kind fails, whichever device
}

Calls are counted from the start of each command.
)";

constexpr std::string_view kCheckHelp = R"(Usage: krvctl check FILE.map [--layout FILE.key] [--json]

Checks, without a reader, that the keyboard layout write would send (chosen as write chooses
it) can type every character the reader may type with the settings file: the thirteen texts,
the six sentinels, the start code, and the card's character set of each ISO track that is not
disabled (Track 1 codes 32 to 95, Track 2 codes 48 to 63). Control characters and JIS II card
data are the reader's own business and are not checked. One note per character and place:

  Note: "€" in "General, Package: Prefix" has no key in the chosen layout.
  Note: "z" in "General, Package: Suffix" is typed with the same key as "y" in
  "General, Package: Prefix" in the chosen layout.

With --json each note is an object with "character", "place", "problem" ("no-key" or
"same-key") and, for the same key, "sameKeyAs" with that character and its place.

  --layout FILE.key  as for write

Exit status: 0 when every character can be typed, 1 when any cannot, 6 when a file cannot be
read or used, as for write.
)";

constexpr std::string_view kLayoutHelp =
    R"(Usage: krvctl layout [NAME] [-o FILE.key] [--json]
       krvctl layout --list [--json]

Makes the layout file for a keyboard from the system's keyboard data (xkb, as the desktop types
with it), so that the reader types every character the keyboard can type as itself: for each
character the key with the fewest modifiers (Shift, AltGr), a key that types it directly before
a dead key. Without -o the file goes to standard output.

  NAME               the keyboard: a layout and, in brackets, its variant: fr, ch(fr),
                     us(intl); `localectl list-x11-keymap-layouts` lists them. On Windows a
                     layout identifier such as 0000040C (French). Without NAME,
                     this computer's keyboard: the X server's keymap when DISPLAY is set, else
                     the system's X11 layout (localectl), else /etc/default/keyboard; on
                     Windows the layout active for krvctl. Standard error says which keyboard
                     was found and where.
  -o, --output FILE.key
                     write the layout file there (replaced only once complete)
  --list             the layout files shipped with the utility, one a line: the file, the
                     keyboard it was made for and its name

Characters the keyboard cannot type are told as notes on standard error; their entries have no
key. Send the file with `krvctl write FILE.map --layout FILE.key` (L:1), or choose it in the
window with "Others" and "Select...".

Exit status: 0 when the file was made, 2 for a name that is no keyboard of the system's data,
6 when the keyboard data cannot be read or the file cannot be written.
)";

struct CommandInfo {
  std::string_view name;
  std::string_view help;
  std::vector<std::string_view> options;  // besides the options of every command
  std::size_t operands;                   // positional arguments after the command name
  bool operandsOptional = false;          // the operands may be left out
};

const std::vector<CommandInfo>& Commands() {
  static const std::vector<CommandInfo> commands = {
      {"list", kListHelp, {}, 0},
      {"info", kInfoHelp, {}, 0},
      {"read", kReadHelp, {"-o", "--output"}, 0},
      {"write", kWriteHelp, {"--layout", "--verify", "--dry-run"}, 1},
      {"verify", kVerifyHelp, {"--layout"}, 1},
      {"watch", kWatchHelp, {"--layout", "--count", "--poll-ms"}, 1},
      {"set-read-mode", kSetReadModeHelp, {"--start", "--password-stdin"}, 1},
      {"check", kCheckHelp, {"--layout"}, 1},
      {"layout", kLayoutHelp, {"-o", "--output", "--list"}, 1, true},
  };
  return commands;
}

const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& command : Commands()) {
    if (command.name == name)
      return &command;
  }
  return nullptr;
}

bool TakesValue(std::string_view option) {
  static constexpr std::string_view kWithValue[] = {
      "--simulated", "--device", "-o", "--output", "--layout", "--count", "--poll-ms", "--start"};
  return std::find(std::begin(kWithValue), std::end(kWithValue), option) != std::end(kWithValue);
}

// A secret on the command line lands in the shell's history and in every user's process list.
bool LooksLikePassword(std::string_view option) {
  return (option.starts_with("--pass") || option == "-p" || option.starts_with("--pwd")) &&
         option != "--password-stdin";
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

Status SetOption(Options& o, std::string_view option, const std::string& value) {
  if (option == "--simulated") {
    // An empty name would be taken for a file in the current folder, whose lock is "..lock".
    if (value.empty())
      return Usage("--simulated needs the state file's name, and an empty one names no file",
                   o.command);
    o.simulated = value;
  } else if (option == "--device") {
    o.device = value;
  } else if (option == "-o" || option == "--output") {
    o.output = value;
  } else if (option == "--layout") {
    o.layout = value;
  } else if (option == "--start") {
    o.startCode = value;
  } else if (option == "--count" || option == "--poll-ms") {
    const std::optional<unsigned> number = Number(value);
    if (!number || *number == 0)
      return Usage(std::string(option) + " needs a whole number above 0", o.command);
    if (option == "--count")
      o.count = *number;
    else
      o.pollMilliseconds = *number;
  }
  return std::nullopt;
}

void SetFlag(Options& o, std::string_view option) {
  if (option == "--json")
    o.json = true;
  else if (option == "-h" || option == "--help")
    o.help = true;
  else if (option == "--version")
    o.version = true;
  else if (option == "--dry-run")
    o.dryRun = true;
  else if (option == "--verify")
    o.verify = true;
  else if (option == "--password-stdin")
    o.passwordStdin = true;
  else if (option == "--list")
    o.listLayouts = true;
}

bool IsGlobalOption(std::string_view option) {
  static constexpr std::string_view kGlobal[] = {"--json", "--simulated", "--device",
                                                 "-h",     "--help",      "--version"};
  return std::find(std::begin(kGlobal), std::end(kGlobal), option) != std::end(kGlobal);
}

}  // namespace

bool IsCommand(std::string_view name) {
  return FindCommand(name) != nullptr;
}

std::string_view HelpText(std::string_view command) {
  if (command == "simulated")
    return kSimulatedHelp;
  const CommandInfo* info = FindCommand(command);
  return info ? info->help : kToolHelp;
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
        if (o.command == "help") {
          o.help = true;
          o.command.clear();
          // `krvctl help write` shows the help of write, `krvctl help simulated` the state file.
          if (i + 1 < arguments.size() &&
              (IsCommand(arguments[i + 1]) || arguments[i + 1] == "simulated")) {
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
    const std::string option = argument.substr(0, equals);
    if (LooksLikePassword(option)) {
      return Usage(
          "krvctl never takes a password from the command line, where the shell history and "
          "other users would see it: type it when asked, or pipe it in with --password-stdin",
          o.command);
    }
    std::string value;
    if (TakesValue(option)) {
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return Usage(option + " needs a value", o.command);
      }
    } else if (equals != std::string::npos) {
      return Usage(option + " takes no value", o.command);
    }
    options.push_back(option);
    SetFlag(o, option);
    if (Status problem = SetOption(o, option, value))
      return *problem;
  }
  if (o.help || o.version) {
    if (!o.command.empty() && !IsCommand(o.command))
      o.command.clear();
    return o;
  }
  if (o.command.empty())
    return Usage("No command given", "");
  const CommandInfo* command = FindCommand(o.command);
  if (!command)
    return Usage("Unknown command \"" + o.command + "\"", "");
  for (const std::string& option : options) {
    const bool known = IsGlobalOption(option) ||
                       std::find(command->options.begin(), command->options.end(), option) !=
                           command->options.end();
    if (!known)
      return Usage("krvctl " + o.command + " has no option " + option, o.command);
  }
  if (operands.size() != command->operands && !(command->operandsOptional && operands.empty())) {
    const std::string what = o.command == "set-read-mode" ? "the read mode (lock or lock-off)"
                             : o.command == "layout"      ? "at most one keyboard name"
                                                          : "one settings file (FILE.map)";
    if (command->operands == 0)
      return Usage("krvctl " + o.command + " takes no further arguments", o.command);
    return Usage("krvctl " + o.command + " needs " + what, o.command);
  }
  if (o.command == "set-read-mode") {
    if (operands[0] != "lock" && operands[0] != "lock-off")
      return Usage("The read mode must be lock or lock-off", o.command);
    o.readMode = operands[0];
  } else if (o.command == "layout") {
    if (!operands.empty())
      o.keyboard = operands[0];
    if (o.listLayouts && (o.keyboard || o.output))
      return Usage("--list takes neither a keyboard nor an output file", o.command);
  } else if (command->operands == 1) {
    o.settingsFile = operands[0];
  }
  if (o.dryRun && o.verify)
    return Usage("--dry-run sends nothing, so there is nothing to --verify", o.command);
  return o;
}

}  // namespace krv::ctl
