// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files whose lines end in CR LF, LF or CR, mixed in one file as editors and tools such
// as sed leave them: write and verify read every key of them.
#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::ElementsAre;

// Every key holds a value that neither the window's initial values nor a fresh reader has, so a
// line swallowed by the one before it, or left unread, changes what the reader ends up with.
const std::map<std::string, std::string> kValues = {
    {"PP", "S0"},           {"PS", "S1"},        {"TK1P", "S2"},        {"TK1S", "S3"},
    {"TK2P", "S4"},         {"TK2S", "S5"},      {"JIS2P", "S6"},       {"JIS2S", "S7"},
    {"TK1M", "1"},          {"TK2M", "0"},       {"JIS2M", "1"},        {"OO", "4"},
    {"TK1SC", "2"},         {"TK1Len", "70"},    {"TK2SC", "3"},        {"TK2Len", "30"},
    {"JIS2SC", "4"},        {"JIS2Len", "60"},   {"TK1SS", "#"},        {"TK1ES", "!"},
    {"TK2SS", "+"},         {"TK2ES", "="},      {"JIS2SS", "&"},       {"JIS2ES", "$"},
    {"TK1ErrMsg", "S8"},    {"TK2ErrMsg", "S9"}, {"JIS2ErrMsg", "S10"}, {"OKPrefix", "S11"},
    {"FailedPrefix", "S12"}};

struct LineEnds {
  std::string name;
  std::string ending;                      // after every line but those named below
  std::map<std::string, std::string> odd;  // key → the ending of its line
};

void PrintTo(const LineEnds& c, std::ostream* os) {
  *os << c.name;
}

// The settings file with kValues, its lines ended as the case says.
std::string FileWith(const LineEnds& ends) {
  const std::string crlf = SettingsFile(kValues);
  std::string file;
  for (std::size_t start = 0, end; (end = crlf.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = crlf.substr(start, end - start);
    const auto odd = ends.odd.find(line.substr(0, line.find(':')));
    file += line + (odd == ends.odd.end() ? ends.ending : odd->second);
  }
  return file;
}

class LineEndsTest : public KrvctlTest, public ::testing::WithParamInterface<LineEnds> {};

TEST_P(LineEndsTest, WriteSendsEveryKey) {
  WriteFile("mixed.map", FileWith(GetParam()));
  WriteFile("crlf.map", SettingsFile(kValues));
  const Finished run = Simulated({"write", Path("mixed.map"), "--verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.OutLines(), ElementsAre("sim:reader  written and verified"));
  // Compared with the same values read from a file the window wrote.
  const Finished check = Simulated({"verify", Path("crlf.map")});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST_P(LineEndsTest, VerifyComparesEveryKey) {
  WriteFile("mixed.map", FileWith(GetParam()));
  WriteFile("crlf.map", SettingsFile(kValues));
  ASSERT_EQ(Simulated({"write", Path("crlf.map")}).status, 0);
  const Finished run = Simulated({"verify", Path("mixed.map")});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.OutLines(), ElementsAre("sim:reader  agrees with " + Path("mixed.map")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LineEndsTest,
    ::testing::Values(
        // sed 's/^PP:.*/PP:X/' on a CR LF file: the `.*` takes the line's CR.
        LineEnds{"crlf_with_one_lf_line", "\r\n", {{"PP", "\n"}}},
        LineEnds{"crlf_with_one_lone_cr", "\r\n", {{"TK1Len", "\r"}}},
        LineEnds{"lf_only", "\n", {}},
        // A line added by an editor that writes CR LF to a file that had lost its CRs.
        LineEnds{"lf_with_one_crlf_line", "\n", {{"TK2M", "\r\n"}}},
        LineEnds{"lf_with_one_lone_cr", "\n", {{"JIS2SS", "\r"}}}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace krv::ctl::test
