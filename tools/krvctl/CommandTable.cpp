// SPDX-License-Identifier: GPL-3.0-or-later
// krvctl's commands and options, each declared once: the parser, the help and the dispatch all
// read this table, so that a command is added here and nowhere else.
#include "tools/krvctl/Commands.h"

namespace krv::ctl {
namespace {

// HelpText starts the tool's help with this text, so it opens right after the bracket, with no
// blank line before "Usage:". It must end with a line break, because the command lines are
// appended directly to it. Each of those is two spaces, the name, and padding up to two columns
// past the longest name: with set-read-mode (13 letters) as the longest, "list" is followed by 13
// - 4 + 2 = 11 spaces before its summary.
constexpr std::string_view kToolHelpBeforeCommands =
    R"(Usage: krvctl [--json] [--simulated STATE.json] [--device PATH] COMMAND [ARGS]

Prepares magnetic-stripe card readers from the command line, with the settings files (.map)
and layout files (.key) of the configuration utility.

Commands:
)";

// The list of commands comes between the two, one line per command.
constexpr std::string_view kToolHelpAfterCommands = R"(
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

// HelpText returns this for the topic "simulated" before it looks at the table, so a command of
// that name could never show its own help. Being a raw string, it prints the \r\n of the examples
// as backslashes and letters, as a user must type them in JSON. A closing bracket directly
// followed by a double quote would end the string early, here and in the other help texts.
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

// The options every command takes.
constexpr Option kJson{.name = "--json", .target = &Options::json};
// Store puts the refusal after the spelling the user typed and adds the pointer to the help, so
// the text starts with a verb and has no full stop. Both `--simulated=` and `--simulated ""` end
// there with a usage failure.
constexpr Option kSimulated{
    .name = "--simulated",
    .target = &Options::simulated,
    // An empty name would be taken for a file in the current folder, whose lock is "..lock".
    .emptyRefusal = "needs the state file's name, and an empty one names no file"};
// With no emptyRefusal, an empty value is stored like any other: `--device=` leaves a present but
// empty string, which is not the same as leaving the option out. Code that tests only whether the
// option was given will treat the empty path as a chosen one.
constexpr Option kDevice{.name = "--device", .target = &Options::device};
// The parser goes on reading after --help, so a mistake in the form of a later argument still
// wins: `krvctl list --help --count` fails because --count lacks its value. What depends on the
// command is not checked any more, so `krvctl write --help` needs no file, and `krvctl list --help
// --count 3` shows the help of list. An unknown command is cleared, which gives the tool's help.
constexpr Option kHelp{.name = "--help", .shortName = "-h", .target = &Options::help};
// Like --help, this ends parsing before the command and its operand are checked, so it works
// without a command. When both are given, RunKrvctl looks at help first and the version is not
// printed.
constexpr Option kVersion{.name = "--version", .target = &Options::version};

// The options of one command or of a few.
constexpr Option kOutput{.name = "--output", .shortName = "-o", .target = &Options::output};
// Several commands point to this one declaration, and they have to: the parser looks up a spelling
// before it trusts the command, and FindOption takes the first match among the common options and
// then the commands in table order. If two commands declared the same spelling with different
// targets, the value would be stored where the first one says, whichever command was given.
constexpr Option kLayout{.name = "--layout", .target = &Options::layout};
// A flag: its target is a plain bool, so the next argument is not taken as its value, and
// `--verify=yes` is refused. In `krvctl write --verify FILE.map` the file therefore remains the
// operand.
constexpr Option kVerify{.name = "--verify", .target = &Options::verify};
// Parsing accepts this beside --verify, as each is valid alone; WriteMistake refuses the pair
// afterwards.
constexpr Option kDryRun{.name = "--dry-run", .target = &Options::dryRun};
// The target is optional, so a watch without --count can be told from one with a number. Store
// accepts digits only, and no 0: "+5", "5x", "-1" and a number too large for unsigned are all
// refused with the same message.
constexpr Option kCount{.name = "--count", .target = &Options::count};
// The target is a plain unsigned with its default in Options, so 250 stays unless the option is
// given. A repeated option overwrites the earlier value: `--poll-ms 100 --poll-ms 500` leaves 500.
// The same holds for the other options that take a value.
constexpr Option kPollMilliseconds{.name = "--poll-ms", .target = &Options::pollMilliseconds};
// An empty value is allowed here, so `--start ""` stores an empty text while leaving the option
// out stores nothing.
constexpr Option kStartCode{.name = "--start", .target = &Options::startCode};
// This spelling starts with "--pass", which the parser otherwise refuses as a password on the
// command line. It gets through because FindOption finds it in the table, so it must stay listed
// in the options of at least one command; the constant alone is not enough. Given to a command
// that does not list it, it is refused later as an option that command does not have.
constexpr Option kPasswordStdin{.name = "--password-stdin", .target = &Options::passwordStdin};
// Turns the layout command from making a file into listing the shipped ones. The command's operand
// is optional, so `krvctl layout --list` passes the parser without a name, and LayoutMistake
// refuses what does not go with a list.
constexpr Option kListLayouts{.name = "--list", .target = &Options::listLayouts};

// The operand is not optional, so the parser accepts exactly one and the commands that use it may
// dereference settingsFile without a test. No file and two files get the same message: "krvctl
// write needs one settings file (FILE.map)".
constexpr Operand kSettingsFile{.target = &Options::settingsFile,
                                .needs = "one settings file (FILE.map)"};

// What a command's options and operand must agree on, beyond what each takes alone.
std::optional<std::string> WriteMistake(const Options& o) {
  // The parser calls this last, before any command runs, so the contradiction ends with the usage
  // exit code before a file is read or a reader is looked for.
  if (o.dryRun && o.verify)
    return "--dry-run sends nothing, so there is nothing to --verify";
  // As in the other two checks, nullopt means there is no mistake; a returned text becomes a usage
  // failure, with the pointer to the help added by the parser.
  return std::nullopt;
}

// The read mode may be dereferenced because its operand is required and the parser stores it
// before it calls the check. If the operand were made optional, this function would have to test
// for a missing value first.
std::optional<std::string> ReadModeMistake(const Options& o) {
  // The comparison is exact, so "Lock" and "LOCK" are refused. Since no other text passes, the
  // command can tell the two modes apart by comparing with one of them.
  if (*o.readMode != "lock" && *o.readMode != "lock-off")
    return "The read mode must be lock or lock-off";
  return std::nullopt;
}

// The keyboard name is optional, so this check runs with or without one.
std::optional<std::string> LayoutMistake(const Options& o) {
  // What counts is that a value was given, not what it holds: `--list -o -` is refused although
  // "-" stands for standard output elsewhere. `--list --json` passes, because --json is not looked
  // at here.
  if (o.listLayouts && (o.keyboard || o.output))
    return "--list takes neither a keyboard nor an output file";
  return std::nullopt;
}

}  // namespace

// The parser, the help and the dispatch each call this, often several times for one command line,
// so it hands out a reference to a single table instead of building one per call. FindCommand and
// FindOption return pointers into it or to the constants above, which stay valid because both live
// until the program ends and the table is const.
const CommandTable& KrvctlCommands() {
  // Built on the first call. An entry names only the fields that differ from the defaults in
  // Command, in the order they are declared there, as designated initializers require. What is
  // left out has a meaning: no operand makes the parser refuse further arguments, no check skips
  // the check, and changesReaders stays false, so a command that sends something must set it. Only
  // run has to be given, since RunKrvctl calls it without testing for null. The name, the options
  // and the help text are all found through the entry, and its position decides its place in the
  // tool's help.
  static const CommandTable table{
      .commands =
          {
              {.name = "list",
               .summary = "every HID interface with the reader's IDs, and whether it can be opened",
               .run = ListReaders,
               .help = R"(Usage: krvctl list [--json]

Lists every HID interface with the reader's IDs (0d3a:001b), one per line: its path and whether
it can be opened, with the one-line fix where there is one:
  ready            it can be opened; the other commands can use it
  no-permission    it is attached but this user may not open it (fix: the udev rule)
  busy-or-failing  it is held by another program or does not answer
The interfaces are found from what the system publishes (sysfs on Linux), without opening any
other device.

Exit status: 0 when a reader is ready, 3 when none is attached, 4 when none can be opened.
)"},
              {.name = "info",
               .summary = "the reader's path and firmware version",
               .run = ShowInfo,
               .help = R"(Usage: krvctl info [--device PATH] [--json]

Prints the reader's path and its firmware version text.
)"},
              {.name = "read",
               .summary = "read the reader's settings into a settings file",
               .options = {&kOutput},
               .run = ReadSettings,
               .help = R"(Usage: krvctl read [-o FILE.map] [--device PATH] [--json]

Reads the reader's fourteen strings and its configuration record, as the utility's Restore
does, and writes them as a settings file, starting from the utility's initial values (the
language is English). The keyboard layout cannot be read back from a reader.

  -o, --output FILE.map  write the settings file there (replaced only once complete);
                         without it, or with "-", the file goes to standard output.
                         With --json the settings are printed as one JSON object.
)"},
              {.name = "write",
               .summary = "write a settings file into the reader",
               .options = {&kLayout, &kVerify, &kDryRun},
               .operand = kSettingsFile,
               .check = WriteMistake,
               .run = WriteSettings,
               .changesReaders = true,
               .help =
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
)"},
              {.name = "verify",
               .summary = "compare the reader with a settings file",
               .options = {&kLayout},
               .operand = kSettingsFile,
               .run = VerifySettings,
               .help = R"(Usage: krvctl verify FILE.map [--layout FILE.key] [--device PATH] [--json]

Reads the reader back and compares it field by field with the settings file: strings 0 to 12
and the configuration record, as write sends them. Each difference is printed as
"KEY: file VALUE, reader VALUE". The layout table cannot be read back and the read mode is
written only by set-read-mode, so neither is compared. The notes of `krvctl check` go to
standard error, for the layout write would send.

  --layout FILE.key  as for write

Exit status: 0 when they agree, 1 when they differ.
)"},
              {.name = "watch",
               .summary = "provisioning station: write and verify every reader that is plugged in",
               .options = {&kLayout, &kCount, &kPollMilliseconds},
               .operand = kSettingsFile,
               .run = Watch,
               .changesReaders = true,
               .help =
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
)"},
              {.name = "set-read-mode",
               .summary = "change the JIS II read mode (asks for the JIS2 password)",
               .options = {&kStartCode, &kPasswordStdin},
               .operand = {.target = &Options::readMode,
                           .needs = "the read mode (lock or lock-off)"},
               .check = ReadModeMistake,
               .run = SetReadMode,
               .changesReaders = true,
               .help =
                   R"(Usage: krvctl set-read-mode lock|lock-off [--start CODE] [--password-stdin] [--device PATH]

Changes the reader's JIS II read mode, as the utility's "Change mode..." does, behind the same
JIS2 password (shared with the utility's window). The password is read from the terminal
without echo, or, with --password-stdin, from the first line of standard input; it is never
taken from the command line.

  lock | lock-off  the read mode to set
  --start CODE     the start code (display text, "<CR>" allowed); empty when not given
  --password-stdin read the password from standard input

Exit status: 0 when the mode was written, 7 when the password was not accepted.
)"},
              {.name = "check",
               .summary = "which characters of a settings file its keyboard layout cannot type",
               .options = {&kLayout},
               .operand = kSettingsFile,
               .run = CheckSettings,
               .help = R"(Usage: krvctl check FILE.map [--layout FILE.key] [--json]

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
)"},
              {.name = "layout",
               .summary = "a layout file for a keyboard, from the system's keyboard data",
               .options = {&kOutput, &kListLayouts},
               .operand = {.target = &Options::keyboard,
                           .needs = "at most one keyboard name",
                           .optional = true},
               .check = LayoutMistake,
               .run = MakeLayout,
               .help = R"(Usage: krvctl layout [NAME] [-o FILE.key] [--json]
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
)"},
          },
      .commonOptions = {&kJson, &kSimulated, &kDevice, &kHelp, &kVersion},
      .helpBeforeCommands = kToolHelpBeforeCommands,
      .helpAfterCommands = kToolHelpAfterCommands,
      .simulatedHelp = kSimulatedHelp,
  };
  // Callers should keep this as a reference; a copy would duplicate the vectors, and pointers into
  // the copy would end with it.
  return table;
}

}  // namespace krv::ctl
