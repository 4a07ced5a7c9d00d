// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches standard output: every result is checked on its way out, and on a terminal a
// reader's texts cannot drive it. The streams are Linux's here (a full device, a closed pipe, a
// pseudo-terminal); the checks themselves are the same code on Windows.
#ifndef _WIN32
#include <signal.h>

#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct LostResults {
  std::string name;
  std::vector<std::string> arguments;  // after --simulated STATE.json
};

void PrintTo(const LostResults& c, std::ostream* os) {
  *os << c.name;
}

class LostResultsTest : public KrvctlTest, public ::testing::WithParamInterface<LostResults> {};

// A full disk takes no results: the command must not end as done with them lost, whether they
// went out line by line, as one settings file, or as the help.
TEST_P(LostResultsTest, EndWithStatus6AndAMessage) {
  WriteFile("station.map", SettingsFile());
  RunOptions options;
  options.outputFile = "/dev/full";
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "FILE")
      argument = Path("station.map");
  }
  const Finished run = Simulated(arguments, options);
  EXPECT_EQ(run.status, 6) << run.err;
  EXPECT_THAT(run.err, HasSubstr("The results could not be written to standard output (No space "
                                 "left on device), so they are lost."));
}

INSTANTIATE_TEST_SUITE_P(
    Krvctl, LostResultsTest,
    ::testing::Values(LostResults{"Read", {"read"}}, LostResults{"ReadJson", {"--json", "read"}},
                      LostResults{"ReadToStandardOutput", {"read", "-o", "-"}},
                      LostResults{"Info", {"info"}}, LostResults{"List", {"--json", "list"}},
                      LostResults{"Write", {"write", "FILE"}},
                      LostResults{"DryRun", {"write", "FILE", "--dry-run"}},
                      LostResults{"Verify", {"verify", "FILE"}},
                      LostResults{"Watch", {"watch", "FILE", "--count", "1"}},
                      LostResults{"Help", {"--help"}}, LostResults{"Version", {"--version"}}),
    [](const auto& test) { return test.param.name; });

// The reader of a pipe that has gone (`krvctl read | head -1`) wanted no more: no message, and
// the status the system gives a program writing there, as for any other program in the pipe.
TEST_F(KrvctlTest, AClosedPipeEndsQuietly) {
  for (const bool ignored : {false, true}) {
    RunOptions options;
    options.outputClosed = true;
    options.brokenPipeIgnored = ignored;
    const Finished run = Simulated({"info"}, options);
    EXPECT_EQ(run.status, ignored ? 0 : 128 + SIGPIPE) << "SIGPIPE ignored: " << ignored;
    EXPECT_THAT(run.err, IsEmpty()) << "SIGPIPE ignored: " << ignored;
  }
}

// A settings file keeps whatever the reader holds; on a terminal its texts are shown escaped as
// every other text is, so that they cannot clear the screen or retitle the window.
TEST_F(KrvctlTest, ReadEscapesTheReadersTextsOnATerminalAndKeepsThemInAFile) {
  std::vector<std::string> strings(14);
  strings[0] = "A\x1b]0;owned\x07\x1b[2JB";
  strings[10] = "\xc3\xa9\xc2\x90";  // é and a C1 control
  WriteState({{"readers", {{{"strings", strings}}}}});

  const Finished redirected = Simulated({"read"});
  EXPECT_EQ(redirected.status, 0);
  EXPECT_EQ(redirected.out, SettingsFile({{"PP", "A\x1b]0;owned\x07\x1b[2JB"},
                                          {"PS", ""},
                                          {"TK1ErrMsg", "\xe9\x90"},
                                          {"JIS2Prohibit", "1"}}));

  RunOptions options;
  options.terminalOutput = true;
  const Finished shown = Simulated({"read"}, options);
  EXPECT_EQ(shown.status, 0);
  EXPECT_THAT(shown.out, Not(HasSubstr("\x1b")));
  const std::vector<std::string> lines = shown.OutLines();
  ASSERT_EQ(lines.size(), 31u) << shown.out;
  EXPECT_EQ(lines[0], "PP:A\\x1b]0;owned\\x07\\x1b[2JB");
  EXPECT_THAT(shown.out, HasSubstr("\nTK1ErrMsg:\xc3\xa9\\u0090\n"));
}

}  // namespace
}  // namespace krv::ctl::test
#endif
