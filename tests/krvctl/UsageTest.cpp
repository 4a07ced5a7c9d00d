// SPDX-License-Identifier: GPL-3.0-or-later
// The command line itself: help, version and the refusal of wrong arguments.
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/krvctl/KrvctlTest.h"
#include "tools/krvctl/CommandLine.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The parameter is a bare command name, so each declared command gets its own test and a failure
// for one does not hide the others.
class UsageTest : public KrvctlTest, public ::testing::WithParamInterface<std::string> {};

// Every command krvctl declares, so that a new one is held to these checks as well.
std::vector<std::string> DeclaredCommands() {
  std::vector<std::string> names;
  for (const Command& command : KrvctlCommands().commands) names.emplace_back(command.name);
  return names;
}

// Runs KrvctlCommands() while globals are being set up, so that function must not lean on globals
// of another source file, whose turn may come later. GoogleTest asks for the parameters only once
// main has started, when this list is filled.
const std::vector<std::string> kCommands = DeclaredCommands();

TEST_P(UsageTest, EveryCommandHasItsHelpOnStandardOutput) {
  const std::string command = GetParam();
  // Help is asked for after the command, as a topic, and by the short option behind --json, which
  // must still give plain usage text. Only the first list names its type: the compiler deduces the
  // element type from it and could not from bare braces alone.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{command, "--help"},
                                                    {"help", command},
                                                    {"--json", command, "-h"}}) {
    const Finished run = Run(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, StartsWith("Usage: krvctl " + command));
    EXPECT_THAT(run.err, IsEmpty());
  }
}

// Without a name generator the tests are numbered by their place in the command table, so a
// command inserted in the middle shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Commands, UsageTest, ::testing::ValuesIn(kCommands));

TEST_F(KrvctlTest, ToolHelpListsEveryCommandAndTheExitCodes) {
  const Finished run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const std::string& command : kCommands) EXPECT_THAT(run.out, HasSubstr("  " + command));
  // The spaces on both sides keep one code from passing for another: "  1  " is not found in "
  // 130  ".
  for (const char* code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  ", "  6  ", "  7  ",
                           "  8  ", "  130  "}) {
    EXPECT_THAT(run.out, HasSubstr(code));
  }
}

TEST_F(KrvctlTest, TheStateFileOfTheSimulatedReadersIsDescribed) {
  const Finished run = Run({"help", "simulated"});
  EXPECT_EQ(run.status, 0);
  // The quotation marks are part of the text sought, so a field's name used as a plain word in the
  // prose does not count.
  for (const char* field : {"\"readers\"", "\"otherInterfaces\"", "\"failOnCall\"",
                            "\"unplugAfterCalls\"", "\"plugAtPoll\"", "\"access\"", "\"card\""}) {
    EXPECT_THAT(run.out, HasSubstr(field));
  }
}

// The example of the state file, without the descriptions beside it, is JSON that can be copied
// into a file as it stands.
TEST_F(KrvctlTest, TheStateFileExampleIsValidJson) {
  const Finished run = Run({"help", "simulated"});
  // Both searches want a brace alone on its line, which passes over the indented braces of nested
  // objects.
  const std::size_t begin = run.out.find("\n{\n");
  const std::size_t end = run.out.find("\n}\n");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string example;
  // Starts at the opening brace and keeps the closing one with its newline. With begin 10 and end
  // 50 it takes 42 characters from 11, up to and including 52, where 51 is the closing brace. The
  // assertions above must come first, as npos would make nonsense of these sums.
  std::istringstream lines(run.out.substr(begin + 1, end + 2 - begin));
  constexpr std::size_t kDescriptionColumn = 39;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    // A line whose text starts at column 39 or later only continues a description, so it holds no
    // JSON; blank lines go the same way.
    if (first == std::string::npos || first >= kDescriptionColumn)
      continue;
    // Three spaces in a row separate the JSON from its description. The search starts at the first
    // character that is not a space, or deep indentation would be taken for that gap. In a line
    // with two spaces, "a": 1, and then a wide gap, first is 2 and the cut falls at 9. Without a
    // gap, find gives npos and the whole line stays.
    example += line.substr(0, line.find("   ", first)) + "\n";
  }
  EXPECT_NO_THROW(std::ignore = Json::parse(example)) << example;
}

// Scripts take the version from the first line alone; the licence follows it in one line.
TEST_F(KrvctlTest, VersionIsTheFirstLineAndTheLicenceTheNext) {
  const Finished run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err, IsEmpty());
  const std::vector<std::string> lines = run.OutLines();
  // Stops the test here if a line is missing, since the indexing below would run past the end.
  ASSERT_GE(lines.size(), 2u);
  // The literals are joined by the compiler, so KRVCTL_VERSION has to be a string literal itself.
  // The whole line is compared: nothing may follow the version.
  EXPECT_EQ(lines[0], "krvctl " KRVCTL_VERSION);
  EXPECT_EQ(lines[1],
            "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.");
}

// The parser looks an option up by its spelling before it knows the command, so a spelling must
// mean the same option for every command; and a command named like a help topic would never run.
TEST(KrvctlCommandsTest, EachNameAndSpellingMeansOneThing) {
  const CommandTable& table = KrvctlCommands();
  std::map<std::string_view, const Option*> spellings;
  const auto declare = [&](const Option* option, std::string_view where) {
    for (const std::string_view spelling : {option->name, option->shortName}) {
      if (spelling.empty())
        continue;
      // emplace leaves an existing entry alone and returns it, so known is the first declaration
      // of the spelling. Options are compared by address: commands sharing an option must point to
      // the same object, and an equal copy fails.
      const auto [known, added] = spellings.emplace(spelling, option);
      EXPECT_TRUE(added || known->second == option)
          << spelling << " is declared again, differently, for " << where;
    }
  };
  for (const Option* option : table.commonOptions) declare(option, "every command");
  std::set<std::string_view> names;
  for (const Command& command : table.commands) {
    EXPECT_TRUE(names.insert(command.name).second) << command.name << " is declared twice";
    EXPECT_NE(command.name, "help");
    EXPECT_NE(command.name, "simulated");
    EXPECT_NE(command.run, nullptr) << command.name;
    for (const Option* option : command.options) declare(option, command.name);
  }
}

struct WrongArguments {
  std::vector<std::string> arguments;
  std::string message;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of WrongArguments. It
// shows the command line in a failure instead of the object's bytes.
void PrintTo(const WrongArguments& c, std::ostream* os) {
  for (const std::string& a : c.arguments) *os << a << ' ';
}

class WrongArgumentsTest : public KrvctlTest,
                           public ::testing::WithParamInterface<WrongArguments> {};

// The test creates none of the files its cases name, so the refusal has to come from the arguments
// alone, before a file matters. Each message must also point to --help.
TEST_P(WrongArgumentsTest, AreRefusedWithStatus2AndAMessageOnly) {
  const Finished run = Run(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_THAT(run.err, HasSubstr("--help"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongArgumentsTest,
    ::testing::Values(
        WrongArguments{{}, "No command given"},
        WrongArguments{{"flash"}, "Unknown command \"flash\""},
        WrongArguments{{"read", "--layout", "x.key"}, "krvctl read has no option --layout"},
        WrongArguments{{"info", "--verify"}, "has no option --verify"},
        WrongArguments{{"write"}, "needs one settings file"},
        WrongArguments{{"write", "a.map", "b.map"}, "needs one settings file"},
        WrongArguments{{"list", "extra"}, "takes no further arguments"},
        WrongArguments{{"set-read-mode", "on"}, "lock or lock-off"},
        WrongArguments{{"watch", "a.map", "--count", "0"}, "--count needs"},
        WrongArguments{{"watch", "a.map", "--poll-ms", "x"}, "--poll-ms needs"},
        WrongArguments{{"write", "a.map", "--dry-run", "--verify"}, "--dry-run"},
        WrongArguments{{"info", "--device"}, "--device needs a value"},
        WrongArguments{{"--simulated", "", "info"}, "--simulated needs the state file's name"},
        WrongArguments{{"--json=yes", "list"}, "--json takes no value"}));

// Covers the value as a separate argument, joined by an equals sign, and under another spelling
// ahead of the command.
TEST_F(KrvctlTest, APasswordOnTheCommandLineIsRefusedWithoutRepeatingIt) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"set-read-mode", "lock", "--password", "s3cret-pw"},
        {"set-read-mode", "lock", "--password=s3cret-pw"},
        {"--pwd=s3cret-pw", "set-read-mode", "lock"}}) {
    const Finished run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("--password-stdin"));
    // Both streams are searched together, so an echo of the password on either one fails.
    EXPECT_THAT(run.err + run.out, Not(HasSubstr("s3cret-pw")));
  }
}

}  // namespace
}  // namespace krv::ctl::test
