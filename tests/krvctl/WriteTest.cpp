// SPDX-License-Identifier: GPL-3.0-or-later
// write: a settings file applied as the window's Open does and sent as its Update does.
#include <filesystem>

#include "jis2lock/PasswordScrambling.h"
#include "settings/KeyMapTable.h"
#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The position is the string's number in the reader: "PP" is string 0, "TK1P" string 2,
// "JIS2ErrMsg" string 12. Expected strings, report numbers and step names below are all worked out
// from it, so reordering this list breaks them.
const std::vector<std::string> kStringKeys = {
    "PP",    "PS",       "TK1P",         "TK1S",      "TK2P",      "TK2S",      "JIS2P",
    "JIS2S", "OKPrefix", "FailedPrefix", "TK1ErrMsg", "TK2ErrMsg", "JIS2ErrMsg"};

// Every string setting "S<index>", so each report and each string in the reader can be told.
std::map<std::string, std::string> NumberedStrings() {
  // The map is built afresh on each call, so a test can replace single entries, as with "PS"
  // below, without disturbing another.
  std::map<std::string, std::string> values;
  for (std::size_t i = 0; i < kStringKeys.size(); ++i)
    values[kStringKeys[i]] = "S" + std::to_string(i);
  return values;
}

// The layout block of a state file's reader as bytes.
std::vector<int> LayoutBlock(const Json& reader, std::size_t block) {
  // Each entry is two bytes, modifier then usage, and each byte two hex digits. Code c stands in
  // block c / 64 at bytes 2 * (c % 64) and the one after, which is how the tests below index the
  // result.
  const std::string hex = reader["keyLayout"][block];
  std::vector<int> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST_F(KrvctlTest, WriteSendsLayoutStringsAndRecordAndLeavesTheReadModeAlone) {
  // Thirteen strings are filled beforehand, so that one the write leaves out would still read
  // "old" instead of passing for an empty one.
  WriteState({{"readers", {{{"strings", std::vector<std::string>(13, "old")}}}}});
  std::map<std::string, std::string> values = NumberedStrings();
  // insert() keeps an entry that is already there; these four keys are not string keys, so they go
  // in. A string setting has to be replaced by assignment, as "PS" is next.
  values.insert({{"TK1M", "1"}, {"TK1Len", "076"}, {"TK2SS", " "}, {"OO", "3.5"}});
  values["PS"] = "<CR>";
  values["JIS2Prohibit"] = "0FFFF";
  WriteFile("a.map", SettingsFile(values));

  const Finished run = Simulated({"write", Path("a.map")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.OutLines(), ElementsAre("sim:reader  written"));
  const Json reader = Reader();
  // String i is expected to be "S<i>", except string 1: the text "<CR>" in the settings file
  // reaches the reader as the two characters CR and LF.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 13; ++i) expected.push_back("S" + std::to_string(i));
  expected[1] = "\r\n";
  expected.push_back("");  // string 13, untouched
  EXPECT_EQ(Strings(reader), expected);
  // The pairs are position and value where the record differs from the default one. "3.5" for OO
  // is rounded to 4 and the blank TK2SS counts as 0. Position 11, TK1Len, is not listed, so "076"
  // has to give the default value there, leading zero and all.
  EXPECT_EQ(reader["record"], RecordHex({{0, 1}, {5, 0}, {9, 4}}));
  // The English table: carriage return is Enter, "a" is usage 4 without modifier.
  EXPECT_EQ(LayoutBlock(reader, 0)[2 * 13 + 1], 0x28);
  // "a" is code 97, so entry 33 of block 1 and its usage is byte 67. "A" is code 65, entry 1,
  // whose modifier is byte 2.
  EXPECT_EQ(LayoutBlock(reader, 1)[2 * ('a' - 64) + 1], 0x04);
  EXPECT_EQ(LayoutBlock(reader, 1)[2 * ('A' - 64)], 1);
}

// A layout file of 128 lines "k= k % 7, k": modifier and usage that tell each entry apart.
std::string LayoutFile() {
  // Code 72 gives the line "code72= 2, 72". Since the usage is the code itself, an entry that
  // lands in the wrong place shows at once.
  std::string file;
  for (int k = 0; k < 128; ++k)
    file += "code" + std::to_string(k) + "= " + std::to_string(k % 7) + ", " + std::to_string(k) +
            "\r\n";
  return file;
}

// The file names codes 0 to 127, so blocks 2 and 3 must be all zero. Code 72, for one, is entry 8
// of block 1, with 2 and 72 in bytes 16 and 17. A failed ASSERT leaves this function but not the
// test that called it.
void ExpectLayoutFileInReader(const Json& reader) {
  for (std::size_t block = 0; block < 4; ++block) {
    const std::vector<int> bytes = LayoutBlock(reader, block);
    for (int entry = 0; entry < 64; ++entry) {
      const int code = static_cast<int>(block) * 64 + entry;
      ASSERT_EQ(bytes[2 * entry], code < 128 ? code % 7 : 0) << code;
      ASSERT_EQ(bytes[2 * entry + 1], code < 128 ? code : 0) << code;
    }
  }
}

// "L" set to 1 chooses the "Others" layout, the one that needs a layout file; here the command
// line names it.
TEST_F(KrvctlTest, WriteSendsTheLayoutFileForOthers) {
  WriteFile("a.map", SettingsFile({{"L", "1"}}));
  WriteFile("de.key", LayoutFile());
  const Finished run = Simulated({"write", Path("a.map"), "--layout", Path("de.key")});
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectLayoutFileInReader(Reader());
}

// The same write without --layout: the path now comes from the window's stored "File" value, and
// standard error must say so.
TEST_F(KrvctlTest, WriteTakesTheLayoutFileChosenInTheWindow) {
  WriteFile("a.map", SettingsFile({{"L", "1"}}));
  WriteFile("de.key", LayoutFile());
  StoreInWindow("File", Path("de.key"));
  const Finished run = Simulated({"write", Path("a.map")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err,
              HasSubstr("Using the layout file chosen in the utility's window: " + Path("de.key")));
  ExpectLayoutFileInReader(Reader());
}

// Every layout block of a state file's reader, in order.
std::vector<int> AllLayoutBlocks(const Json& reader) {
  // Four blocks of 128 bytes make 512, in code order, to be compared with a whole key table at
  // once.
  std::vector<int> bytes;
  for (std::size_t block = 0; block < 4; ++block) {
    const std::vector<int> part = LayoutBlock(reader, block);
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

// L:1 without --layout and with nothing chosen in the window: krvctl takes the German layout file
// shipped with it, from where the window finds it, and refuses only where no folder holds one.
// A copy of krvctl runs in an installation of its own, away from the build folder's files and
// the system's data folders.
TEST_F(KrvctlTest, WriteOfOthersWithoutALayoutTakesTheShippedGermanFile) {
  namespace fs = std::filesystem;
  WriteFile("a.map", SettingsFile({{"L", "1"}}));
  // The paths are normalised because their text is searched for in the program's messages further
  // down.
  const fs::path bin = fs::path(Path("install/bin")).lexically_normal();
  const fs::path data = fs::path(Path("install/share/krvconfig")).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(data);
  RunOptions options;
  // The file name is taken from the built program, so an extension such as .exe is kept.
  options.program = (bin / fs::path(KRVCTL_PROGRAM).filename()).string();
  fs::copy_file(KRVCTL_PROGRAM, options.program);
  // The variable names a folder that does not exist. Left unset or empty it would stand for the
  // usual system folders, where an installed layout file could be found and the refusal below
  // would not happen.
  options.env["XDG_DATA_DIRS"] = Path("no-system-data");

  // Neither folder holds germany.key yet, so this run must fail. The two later runs repeat the
  // same command, and just the files around the program change.
  Finished run = Simulated({"write", Path("a.map")}, options);
  EXPECT_EQ(run.status, 6);
  EXPECT_THAT(run.err, HasSubstr("chooses the \"Others\" keyboard layout (L:1), and no layout "
                                 "file is known: give one with --layout FILE.key"));
  EXPECT_FALSE(Exists("state.json")) << "nothing sent";

  // Where a package puts it: the installation's data folder.
  fs::copy_file(KRV_GERMAN_LAYOUT_FILE, data / "germany.key");
  run = Simulated({"write", Path("a.map")}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Using the German layout file shipped with the utility: " +
                                 (data / "germany.key").string()));
  // This also ties the shipped file to the table built into the code: the two must agree in all
  // 512 bytes.
  const KeyMapTable german = BuiltInOthersKeyTable();
  EXPECT_EQ(AllLayoutBlocks(Reader()), std::vector<int>(german.begin(), german.end()));

  // Beside the program, as in the zip: that copy comes first.
  WriteFile("install/bin/germany.key", LayoutFile());
  // The copy in the data folder is still there. The one beside the program holds a different
  // table, so the reader's content proves which was used, not the message alone.
  run = Simulated({"write", Path("a.map")}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr((bin / "germany.key").string()));
  ExpectLayoutFileInReader(Reader());
}

// The eighteen are four layout blocks, thirteen strings and the record, in that order. Each is 131
// bytes printed as 262 hex digits; a layout report fills it exactly, with 3 bytes in front and 128
// of entries.
TEST_F(KrvctlTest, DryRunPrintsTheEighteenReportsAndTouchesNoReader) {
  WriteFile("a.map", SettingsFile({{"PP", "PKG"}, {"TK1Len", "40"}}));
  const Finished run = Simulated({"write", Path("a.map"), "--dry-run"});
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_THAT(lines, SizeIs(18));
  for (const std::string& line : lines) EXPECT_THAT(line, SizeIs(2 * 131));
  for (int block = 0; block < 4; ++block)
    EXPECT_THAT(lines[block], StartsWith("00300" + std::to_string(block)));
  // A string report has the string's number in its third byte and the length in its fourth, then
  // the text: 00, 03, "PKG". The closing zeros matter in the next report, where CR LF is followed
  // by 00 and not by the "G" of the longer string before it.
  EXPECT_THAT(lines[4], StartsWith("00400003"
                                   "504b47"
                                   "00"));
  EXPECT_THAT(lines[5], StartsWith("00400102"
                                   "0d0a"
                                   "00"));
  EXPECT_THAT(lines[16], StartsWith("00400c00"
                                    "00"));
  // TK1Len is position 11 of the record, and the record follows the three leading bytes.
  EXPECT_THAT(lines[17], StartsWith("005000" + RecordHex({{11, 40}}) + "00"));
  EXPECT_FALSE(Exists("state.json"));

  // With --json each report is an object on a line of its own, holding the same hex digits as the
  // plain output.
  const Finished json = Simulated({"--json", "write", Path("a.map"), "--dry-run"});
  ASSERT_THAT(json.OutLines(), SizeIs(18));
  EXPECT_EQ(Json::parse(json.OutLines()[17]), Json({{"report", lines[17]}}));
}

TEST_F(KrvctlTest, WriteWithVerifyReadsBack) {
  WriteFile("a.map", SettingsFile(NumberedStrings()));
  const Finished run = Simulated({"--json", "write", Path("a.map"), "--verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Json::parse(run.out), Json({{"path", "sim:reader"}, {"result", "verified"}}));
}

// Report n of the 18 fails: the step is named, the reports before it reached the reader and
// none after it.
class WriteFailureTest : public KrvctlTest, public ::testing::WithParamInterface<int> {};

// n counts SetFeature calls from 1: calls 1 to 4 send the layout, 5 to 17 strings 0 to 12, and 18
// the record.
TEST_P(WriteFailureTest, NamesTheStepAndStopsThere) {
  const int n = GetParam();
  WriteState({{"readers",
               {{{"strings", std::vector<std::string>(13, "old")},
                 {"failOnCall", {{"SetFeature", n}}}}}}});
  std::map<std::string, std::string> values = NumberedStrings();
  // The new record has to differ from the default one; otherwise the last check could not tell an
  // unsent record from a sent one.
  values["TK1Len"] = "40";
  WriteFile("a.map", SettingsFile(values));
  const Finished run = Simulated({"write", Path("a.map")});
  EXPECT_EQ(run.status, 5);
  EXPECT_THAT(run.out, IsEmpty());
  // This start value is the step for n = 18; the branches below replace it for the earlier
  // reports.
  std::string step = "sending the configuration record";
  if (n <= 4)
    step = "sending the keyboard layout table";
  else if (n <= 17)
    step = "sending string " + std::to_string(n - 5) + " (" + kStringKeys[n - 5] + ")";
  EXPECT_THAT(run.err, HasSubstr("did not accept a report while " + step));
  EXPECT_THAT(run.err, HasSubstr("may now hold part of the new settings"));
  const std::vector<std::string> strings = Strings(Reader());
  for (int i = 0; i < 13; ++i) {
    // String i travels in call 5 + i, so it has arrived only if the failing call comes later. With
    // n = 7, strings 0 and 1 are new and string 2 onwards still reads "old".
    const bool sent = n > 5 + i;
    EXPECT_EQ(strings[i], sent ? "S" + std::to_string(i) : "old") << i;
  }
  // The record goes last, so it is unchanged in every case, even when all the strings have
  // arrived.
  EXPECT_EQ(Record(Reader()), RecordHex());
}

// Range leaves out its end, so n runs from 1 to 18.
INSTANTIATE_TEST_SUITE_P(EveryReport, WriteFailureTest, ::testing::Range(1, 19));

// A report needs 131 bytes and this reader offers 64. String 0 staying empty shows that "X" did
// not get through.
TEST_F(KrvctlTest, AReaderWithShortReportsIsRefusedBeforeAnythingIsSent) {
  WriteState({{"readers", {{{"reportLength", 64}}}}});
  WriteFile("a.map", SettingsFile({{"PP", "X"}}));
  const Finished run = Simulated({"write", Path("a.map")});
  EXPECT_EQ(run.status, 5);
  EXPECT_THAT(run.err, HasSubstr("has feature reports of 64 bytes, too short for the settings"));
  EXPECT_EQ(Strings(Reader())[0], "");
}

TEST_F(KrvctlTest, AReaderUnpluggedDuringWriteIsToldApartFromARefusal) {
  // Six calls succeed, the four layout blocks and strings 0 and 1, so the seventh, string 2, meets
  // the missing reader.
  WriteState({{"readers", {{{"unplugAfterCalls", 6}}}}});
  WriteFile("a.map", SettingsFile());
  const Finished run = Simulated({"write", Path("a.map")});
  EXPECT_EQ(run.status, 5);
  EXPECT_THAT(run.err,
              HasSubstr("was unplugged while sending string 2 (TK1P). It may now hold part of the "
                        "new settings. Plug it in and run the command again."));
}

// The name becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces or hyphens.
struct FileProblem {
  std::string name;
  std::string settings;  // empty: no settings file at all
  std::vector<std::string> arguments;
  std::string message;
};

// GoogleTest finds this function by the argument's type and uses it to show the case by name in
// its output instead of as raw bytes.
void PrintTo(const FileProblem& c, std::ostream* os) {
  *os << c.name;
}

class FileProblemTest : public KrvctlTest, public ::testing::WithParamInterface<FileProblem> {};

// A mistake in either file is found before the first report: the reader is never touched.
TEST_P(FileProblemTest, StopsBeforeAnythingIsSent) {
  // An empty text means that no file is made, so a file that exists but is empty cannot be a case
  // here; EmptySettingsFileTest covers that.
  if (!GetParam().settings.empty())
    WriteFile("a.map", GetParam().settings);
  WriteFile("bad.key", "code0= 0, 0\r\nno equals sign here\r\n");
  std::vector<std::string> arguments = {"write", Path("a.map")};
  // The cases are listed before the test's folder is known, so "bad.key" stands for the file in
  // it. Other arguments, such as "/none.key", pass unchanged.
  for (const std::string& a : GetParam().arguments)
    arguments.push_back(a == "bad.key" ? Path(a) : a);
  const Finished run = Simulated(arguments);
  EXPECT_EQ(run.status, 6);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_FALSE(Exists("state.json"));
}

// The line numbers are those of the text SettingsFile makes, so a line added there shifts them.
// Some values stop the reading itself ("stops at line"); others are read but "cannot be sent". A
// JIS2M of -1 is of the second kind: a valid "none" in the file, but no choice that a reader can
// be given.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileProblemTest,
    ::testing::Values(
        FileProblem{"missing", "", {}, "a.map cannot be read: it does not exist"},
        FileProblem{"mode_out_of_range",
                    SettingsFile({{"TK2M", "7"}}),
                    {},
                    "stops at line 10 (\"TK2M:7\"): a decode mode must be -1 (none), 0 "
                    "(Disable), 1 (Required) or 2 (Enable)"},
        FileProblem{"order_out_of_range",
                    SettingsFile({{"OO", "6"}}),
                    {},
                    "line 12 (\"OO:6\"): an output order must be -1 (none) or 0 to 5"},
        FileProblem{"language",
                    SettingsFile({{"L", "2"}}),
                    {},
                    "line 31 (\"L:2\"): the language must be 0 (English) or 1 (Others)"},
        FileProblem{"read_mode",
                    SettingsFile({{"JIS2Prohibit", " 1"}}),
                    {},
                    "line 30 (\"JIS2Prohibit: 1\"): the read mode must start with a digit"},
        FileProblem{"length",
                    SettingsFile({{"TK1Len", "256"}}),
                    {},
                    "cannot be sent: line 14 (TK1Len): \"ISO Tracks, Track1: Len\" holds "
                    "\"256\", which is no whole number from 0 to 255. Correct it"},
        FileProblem{"number_without_its_line",
                    "PP:x\r\n",
                    {},
                    "cannot be sent: no line gives TK1SC, so \"ISO Tracks, Track1: SC\" holds "
                    "\"\", which is no whole number from 0 to 255"},
        FileProblem{"no_mode_chosen",
                    SettingsFile({{"JIS2M", "-1"}}),
                    {},
                    "cannot be sent: line 11 (JIS2M): \"General, Decode Mode: JIS2\" has no "
                    "choice selected"},
        FileProblem{"missing_layout_file",
                    SettingsFile({{"L", "1"}}),
                    {"--layout", "/none.key"},
                    "The layout file /none.key cannot be read"},
        FileProblem{"invalid_layout_file",
                    SettingsFile({{"L", "1"}}),
                    {"--layout", "bad.key"},
                    "bad.key (line 2 has no \"= \")"}),
    [](const auto& test) { return test.param.name; });

struct EmptyFileCommand {
  std::string name;
  std::vector<std::string> arguments;  // the settings file goes after the first
};

void PrintTo(const EmptyFileCommand& c, std::ostream* os) {
  *os << c.name;
}

class EmptySettingsFileTest : public KrvctlTest,
                              public ::testing::WithParamInterface<EmptyFileCommand> {};

// An empty file is what a copy cut short leaves: the window refuses to open it, and every command
// that reads one refuses it the same way, before any reader or state file is touched.
TEST_P(EmptySettingsFileTest, IsRefusedBeforeAnythingIsSent) {
  WriteFile("a.map", "");
  std::vector<std::string> arguments = GetParam().arguments;
  // The path goes in at position 1, giving "write a.map --dry-run", so a case needs at least its
  // command name.
  arguments.insert(arguments.begin() + 1, Path("a.map"));
  const Finished run = Simulated(arguments);
  EXPECT_EQ(run.status, 6);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err,
              HasSubstr("The settings file " + Path("a.map") + " is empty, so nothing was sent."));
  EXPECT_FALSE(Exists("state.json"));
}

// The dry run is among them although it sends nothing: it must refuse the file too, not print
// reports made from nothing.
INSTANTIATE_TEST_SUITE_P(Commands, EmptySettingsFileTest,
                         ::testing::Values(EmptyFileCommand{"write", {"write"}},
                                           EmptyFileCommand{"dry_run", {"write", "--dry-run"}},
                                           EmptyFileCommand{"verify", {"verify"}},
                                           EmptyFileCommand{"watch", {"watch", "--count", "1"}}),
                         [](const auto& test) { return test.param.name; });

TEST_F(KrvctlTest, UnknownKeysAreWarnedAboutAndSkipped) {
  WriteFile("a.map", SettingsFile({{"PP", "X"}}) + "Colour:blue\r\n");
  const Finished run = Simulated({"write", Path("a.map")});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err, HasSubstr("a.map line 32: unknown key \"Colour\"; the line was skipped."));
  EXPECT_EQ(Strings(Reader())[0], "X");
}

struct UnsaveableState {
  std::string name;
  std::vector<std::string> arguments;  // after --simulated STATE.json; "{map}" is a settings file
  std::string input;                   // standard input
};

void PrintTo(const UnsaveableState& c, std::ostream* os) {
  *os << c.name;
}

class UnsaveableStateTest : public KrvctlTest,
                            public ::testing::WithParamInterface<UnsaveableState> {};

// A command that sends readers something refuses a state file it could not save before the first
// report, as the window does: afterwards the readers would hold what the file has lost, with
// "written" already shown. Root is refused too: no one makes a file where a folder is missing.
TEST_P(UnsaveableStateTest, IsRefusedBeforeAnyReaderIsWritten) {
  WriteFile("station.map", SettingsFile());
  // "plain" is a file, so "plain/state.json" asks for a folder where a file stands, while
  // "missing" is not there at all.
  WriteFile("plain", "");
  // The stored password is the one piped in by the set-read-mode case, so that a wrong password is
  // not what stops the command.
  StoreInWindow("JIS2PWD", EncodePassword("Op3rator"));
  for (const std::string state : {"missing/state.json", "plain/state.json"}) {
    // Run is used with --simulated spelled out because these state paths are the subject of the
    // test.
    std::vector<std::string> arguments = {"--simulated", Path(state)};
    for (const std::string& argument : GetParam().arguments)
      arguments.push_back(argument == "{map}" ? Path("station.map") : argument);
    RunOptions options;
    options.input = GetParam().input;
    const Finished run = Run(arguments, options);
    EXPECT_EQ(run.status, 8) << state;
    EXPECT_THAT(run.out, IsEmpty()) << state;
    EXPECT_THAT(run.err,
                HasSubstr("The simulated reader's state " + Path(state) + " cannot be written: "))
        << state;
    EXPECT_THAT(run.err, HasSubstr("Nothing was sent to the simulated readers.")) << state;
  }
}

// Each case sends something to a reader, by a different command. Only set-read-mode reads standard
// input here, so the others leave it empty.
INSTANTIATE_TEST_SUITE_P(
    Commands, UnsaveableStateTest,
    ::testing::Values(UnsaveableState{"Write", {"write", "{map}"}, ""},
                      UnsaveableState{"WriteAndVerify", {"write", "{map}", "--verify"}, ""},
                      UnsaveableState{"Watch", {"watch", "{map}", "--count", "1"}, ""},
                      UnsaveableState{"SetReadMode",
                                      {"set-read-mode", "lock", "--password-stdin"},
                                      "Op3rator\n"}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace krv::ctl::test
