// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the reader: list and info, the choice among several readers, and the machine's own
// HID devices.
#include <chrono>
#include <filesystem>

#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// One state file and what `list` must make of it. The number of lines must match exactly, while
// each line is compared only by its start, so that the long fix texts need not be repeated in
// full.
struct ListCase {
  std::string name;
  Json state;
  int status;
  std::vector<std::string> lines;  // each line's start
  std::string message;             // on standard error
};

// GoogleTest finds this by argument-dependent lookup and names the case in a failure, where it
// would otherwise dump the members.
void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

// Joins the fixture with the parameter, so SetUp gives each case a folder and a state file of its
// own.
class ListTest : public KrvctlTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListTest, TellsEachReaderStateApartWithItsFix) {
  WriteState(GetParam().state);
  const Finished run = Simulated({"list"});
  EXPECT_EQ(run.status, GetParam().status);
  const std::vector<std::string> lines = run.OutLines();
  // ASSERT, because the loop below indexes both lists with the same `i`; with different sizes it
  // would read past the end of one.
  ASSERT_EQ(lines.size(), GetParam().lines.size()) << run.out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_THAT(lines[i], StartsWith(GetParam().lines[i]));
  // Every text contains the empty string, so HasSubstr("") would pass whatever krvctl printed. A
  // case without a message therefore demands an empty standard error.
  if (GetParam().message.empty())
    EXPECT_THAT(run.err, IsEmpty());
  else
    EXPECT_THAT(run.err, HasSubstr(GetParam().message));
}

// The fix for a reader that may not be opened: the udev rule on Linux; Windows has no rule.
#ifdef _WIN32
const std::string kNoPermissionFix = "Windows denies this account access to the reader";
// A word from further on in the fix, for the JSON test, which searches the whole text and not just
// its start.
const std::string kNoPermissionFixWord = "device policy";
#else
// This must be the very beginning of the fix: ListTest appends it to "fix: " and compares from the
// start of the line.
const std::string kNoPermissionFix = "echo 'SUBSYSTEM==\"hidraw\"";
const std::string kNoPermissionFixWord = "udevadm";
#endif

// Interfaces with IDs other than the reader's. `list` prints no line for them, but they count
// among the HID interfaces that its "No reader found" message mentions.
const Json kKeyboard = {{"path", "sim:keyboard"}, {"ids", "046d:c31c"}};
const Json kMouse = {{"path", "sim:mouse"}, {"ids", "046d:c52b"}};

// The status follows the best reader found: 0 as soon as one is ready, even beside a denied one; 4
// when readers are attached but none can be used; 3 when there is none. In "not_present" the
// absent reader is not counted, so the keyboard and the mouse make up the 2 interfaces of the
// message. In "no_interfaces_at_all" nothing is left to count, and the message is a different one.
INSTANTIATE_TEST_SUITE_P(
    States, ListTest,
    ::testing::Values(
        ListCase{"ready",
                 {{"readers", {{{"path", "sim:r1"}}}}, {"otherInterfaces", {kKeyboard, kMouse}}},
                 0,
                 {"sim:r1  ready"},
                 ""},
        ListCase{"no_permission",
                 {{"readers", {{{"path", "sim:r1"}, {"access", "denied"}}}}},
                 4,
                 {"sim:r1  no-permission  Permission denied  fix: " + kNoPermissionFix},
                 ""},
        ListCase{"busy_and_failing",
                 {{"readers",
                   {{{"path", "sim:r1"}, {"access", "busy"}},
                    {{"path", "sim:r2"}, {"access", "failing"}}}}},
                 4,
                 {"sim:r1  busy-or-failing  Device or resource busy  fix: another program",
                  "sim:r2  busy-or-failing  its report descriptor cannot be read  fix: unplug"},
                 ""},
        ListCase{"one_ready_among_others",
                 {{"readers", {{{"path", "sim:r1"}, {"access", "denied"}}, {{"path", "sim:r2"}}}}},
                 0,
                 {"sim:r1  no-permission", "sim:r2  ready"},
                 ""},
        ListCase{"not_present",
                 {{"readers", {{{"path", "sim:r1"}, {"present", false}}}},
                  {"otherInterfaces", {kKeyboard, kMouse}}},
                 3,
                 {},
                 "No reader found: none of the 2 HID interfaces has the reader's IDs (0d3a:001b)"},
        ListCase{"no_interfaces_at_all",
                 {{"readers", Json::array()}},
                 3,
                 {},
                 "has no HID interface plugged in"}),
    [](const auto& test) { return test.param.name; });

TEST_F(KrvctlTest, ListGivesOneJsonObjectPerReader) {
  WriteState({{"readers", {{{"path", "sim:r1"}, {"access", "denied"}}, {{"path", "sim:r2"}}}}});
  const Finished run = Simulated({"--json", "list"});
  // One line per reader, each a complete JSON document, which is why the lines are parsed one by
  // one and not the output as a whole.
  ASSERT_EQ(run.OutLines().size(), 2u);
  const Json denied = Json::parse(run.OutLines()[0]);
  EXPECT_EQ(denied["path"], "sim:r1");
  EXPECT_EQ(denied["state"], "no-permission");
  EXPECT_THAT(denied["fix"].get<std::string>(), HasSubstr(kNoPermissionFixWord));
  // The whole object is compared, so a ready reader must have no "fix" or other extra field.
  EXPECT_EQ(Json::parse(run.OutLines()[1]), Json({{"path", "sim:r2"}, {"state", "ready"}}));
}

// No WriteState here: the fixture's folder has no state.json, so krvctl has to supply the reader
// and its path "sim:reader" by itself.
TEST_F(KrvctlTest, AMissingStateFileStartsOneFactoryFreshReaderAndIsCreated) {
  const Finished run = Simulated({"info"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.OutLines(), ElementsAre("sim:reader  KRV-SIM V1.00"));
  const Json reader = Reader();
  // Read straight from the file and not through Record(), which would fill in a factory-fresh
  // record when the field is missing and so hide that krvctl had not written it.
  EXPECT_EQ(reader["record"], RecordHex());
  EXPECT_EQ(Strings(reader)[1], "\r\n");
  EXPECT_EQ(reader["keyLayout"].size(), 4u);
}

// A command that changes no reader leaves the state file untouched once it is in krvctl's own
// form; one that changes a reader writes it.
TEST_F(KrvctlTest, TheStateFileIsRewrittenOnlyWhenAReaderChanged) {
  ASSERT_EQ(Simulated({"info"}).status, 0) << "creates the file in krvctl's form";
  const std::filesystem::path state(Path("state.json"));
  // A day back, so that a rewrite shows even where the file system's clock is coarse. Without this
  // step a save right after the first one could leave an equal time.
  const auto longAgo = std::filesystem::last_write_time(state) - std::chrono::hours(24);
  std::filesystem::last_write_time(state, longAgo);
  for (const char* command : {"info", "list"}) {
    ASSERT_EQ(Simulated({command}).status, 0) << command;
    EXPECT_EQ(std::filesystem::last_write_time(state), longAgo) << command;
  }
  // One string differs from the factory-fresh reader, so the write has something to change and the
  // file must be saved.
  WriteFile("mine.map", SettingsFile({{"PP", "changed"}}));
  ASSERT_EQ(Simulated({"write", Path("mine.map")}).status, 0);
  EXPECT_NE(std::filesystem::last_write_time(state), longAgo);
  EXPECT_EQ(Strings(Reader())[0], "changed");
}

// A reader's test card is not its memory but the file's own: the save that writes the memory back
// leaves every card as written, that of a reader the command did not touch included.
TEST_F(KrvctlTest, TestCardsSurviveASave) {
  // The empty "jis2" is deliberate: a save that dropped empty tracks, or added the absent
  // "track2", would make the comparison fail.
  const Json card = {{"track1", "B41^A/B^30"}, {"jis2", ""}};
  const Json other = {{"track2", "41=30"}};
  WriteState(
      {{"readers", {{{"path", "sim:r1"}, {"card", card}}, {{"path", "sim:r2"}, {"card", other}}}}});
  WriteFile("mine.map", SettingsFile({{"PP", "changed"}}));
  // With two readers attached --device is required, and it leaves sim:r2 as the reader the command
  // does not touch.
  const Finished run = Simulated({"--device", "sim:r1", "write", Path("mine.map")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json state = State();
  // Shows that a save took place. Had krvctl left the file alone, the card comparisons below would
  // pass without proving anything.
  EXPECT_EQ(Strings(state["readers"][0])[0], "changed") << "the file was written";
  // value() gives null for a missing card, so a lost card fails the comparison instead of reading
  // a key that is not there.
  EXPECT_EQ(state["readers"][0].value("card", Json()), card);
  EXPECT_EQ(state["readers"][1].value("card", Json()), other);
}

// The two bytes C2 B5 are one UTF-8 character, which has to come through unchanged in the text
// line and in the JSON.
TEST_F(KrvctlTest, InfoPrintsPathAndFirmware) {
  WriteState({{"readers", {{{"path", "sim:r1"}, {"firmware", "KRV V2.10 \xC2\xB5"}}}}});
  EXPECT_THAT(Simulated({"info"}).OutLines(), ElementsAre("sim:r1  KRV V2.10 \xC2\xB5"));
  EXPECT_EQ(Json::parse(Simulated({"--json", "info"}).out),
            Json({{"path", "sim:r1"}, {"firmware", "KRV V2.10 \xC2\xB5"}}));
}

// `result` must equal standard output exactly, but `message` is only searched for in standard
// error, so an empty one there accepts anything.
struct ChoiceCase {
  std::string name;
  std::vector<std::string> arguments;
  int status;
  std::string result;   // standard output
  std::string message;  // standard error
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class ReaderChoiceTest : public KrvctlTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ReaderChoiceTest, PicksTheReaderTheOperatorNames) {
  // The firmware texts "one" and "two" tell which reader answered. The keyboard is there to be
  // named by mistake, and must not be counted among the readers.
  WriteState(
      {{"readers",
        {{{"path", "sim:r1"}, {"firmware", "one"}}, {{"path", "sim:r2"}, {"firmware", "two"}}}},
       {"otherInterfaces", {kKeyboard}}});
  std::vector<std::string> arguments = GetParam().arguments;
  // The command goes last, after the case's options, since --device is a global option that
  // precedes it.
  arguments.push_back("info");
  const Finished run = Simulated(arguments);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, GetParam().result);
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
}

// Naming no reader among several is a usage error, status 2. A path that leads to no reader gives
// 3, whether nothing has that path or another device does, and the message tells the two apart.
// The cases also cover both spellings, "--device PATH" and "--device=PATH".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderChoiceTest,
    ::testing::Values(
        ChoiceCase{"second", {"--device", "sim:r2"}, 0, "sim:r2  two\n", ""},
        ChoiceCase{"none_named",
                   {},
                   2,
                   "",
                   "2 readers are attached (sim:r1, sim:r2): choose one with --device PATH"},
        ChoiceCase{"absent", {"--device", "sim:r9"}, 3, "", "no HID interface has that path"},
        ChoiceCase{"another_device",
                   {"--device=sim:keyboard"},
                   3,
                   "",
                   "is another device (046d:c31c), not a reader (0d3a:001b)"}),
    [](const auto& test) { return test.param.name; });

TEST_F(KrvctlTest, AReaderThatCannotBeOpenedGivesStatus4AndTheFix) {
  // A single reader without a "path", so no --device is needed and the command gets as far as
  // opening it, where the denied access stops it.
  WriteState({{"readers", {{{"access", "denied"}}}}});
  const Finished run = Simulated({"info"});
  EXPECT_EQ(run.status, 4);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr("is attached but may not be opened (Permission denied). Fix: " +
                                 kNoPermissionFix));
}

// A reader's text must not drive the terminal: escape sequences are shown, not obeyed.
TEST_F(KrvctlTest, InfoShowsControlCharactersOfTheFirmwareEscaped) {
  WriteState({{"readers", {{{"firmware", "V1\x1b]0;owned\x07\x1b[2J\x01\u0090"}}}}});
  const Finished text = Simulated({"info"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "sim:reader  V1\\x1b]0;owned\\x07\\x1b[2J\\x01\\u0090\n");
  const Finished json = Simulated({"--json", "info"});
  // JSON output loses nothing: parsing it gives back the original characters, though the raw
  // output, checked next, holds no escape byte.
  EXPECT_EQ(Json::parse(json.out)["firmware"], "V1\x1b]0;owned\x07\x1b[2J\x01\u0090");
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
}

// `path` serves both as the state file's value and as the --device argument; `shown` differs from
// it only where the path holds a control character.
struct ReaderPath {
  std::string name;
  std::string path;   // as written in the state file
  std::string shown;  // in a text line
};

void PrintTo(const ReaderPath& c, std::ostream* os) {
  *os << c.name;
}

class ReaderPathTest : public KrvctlTest, public ::testing::WithParamInterface<ReaderPath> {};

// A path is the UTF-8 of the file, whatever characters it holds: --device matches it as typed,
// JSON gives it back as it is, and a text line escapes only its controls, as any other text.
TEST_P(ReaderPathTest, IsMatchedAndShownAsWritten) {
  // The firmware ends in an escape character in every case, so each text line also shows that
  // escaping is applied to the firmware beside a path that may need none.
  WriteState({{"readers", {{{"path", GetParam().path}, {"firmware", "V\x1b"}}}}});
  const Finished text = Simulated({"--device", GetParam().path, "info"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, GetParam().shown + "  V\\x1b\n");
  const Finished json = Simulated({"--json", "list"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json::parse(json.out)["path"], GetParam().path);
  // One more character makes a path that no reader has. The error message must escape it as a text
  // line does, so the search is for `shown` and not for the raw path.
  const Finished missing = Simulated({"--device", GetParam().path + "x", "info"});
  EXPECT_EQ(missing.status, 3);
  EXPECT_THAT(missing.err, HasSubstr(GetParam().shown + "x"));
}

INSTANTIATE_TEST_SUITE_P(Krvctl, ReaderPathTest,
                         ::testing::Values(ReaderPath{"Latin", "sim:\xc3\xa9", "sim:\xc3\xa9"},
                                           ReaderPath{"InTheCodePageAbove127", "sim:\xe2\x82\xac",
                                                      "sim:\xe2\x82\xac"},
                                           ReaderPath{"BeyondTheCodePage", "sim:\xf0\x9f\x92\xb3",
                                                      "sim:\xf0\x9f\x92\xb3"},
                                           ReaderPath{"C1Control", "sim:\xc2\x9d", "sim:\\u009d"},
                                           ReaderPath{"Escape", "sim:\x1b[2J", "sim:\\x1b[2J"}),
                         [](const auto& test) { return test.param.name; });

TEST_F(KrvctlTest, AFailedFirmwareQueryGivesStatus5) {
  // Calls count from 1, so the very first GetFeature fails. The reader has been opened by then,
  // which is why the status is 5 and not the 4 of a reader that cannot be opened.
  WriteState({{"readers", {{{"failOnCall", {{"GetFeature", 1}}}}}}});
  const Finished run = Simulated({"info"});
  EXPECT_EQ(run.status, 5);
  EXPECT_THAT(run.err, HasSubstr("did not accept a report while reading its firmware version"));
}

// `text` is the raw file and not a Json value, since some cases are not valid JSON at all.
struct BadState {
  std::string name;
  std::string text;
  std::string message;
};

// Printing only the name matters here: some texts are about a megabyte long.
void PrintTo(const BadState& c, std::ostream* os) {
  *os << c.name;
}

class BadStateTest : public KrvctlTest, public ::testing::WithParamInterface<BadState> {};

// Even `info` may write the state file, to create it or bring it into krvctl's own form. The last
// check shows that a file that is refused is not overwritten, so the operator can still correct
// it.
TEST_P(BadStateTest, IsRefusedWithStatus8AndLeftAsItWas) {
  WriteFile("state.json", GetParam().text);
  const Finished run = Simulated({"info"});
  EXPECT_EQ(run.status, 8);
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  // Guards above all the case with a million-character track, which a message quoting the value
  // would repeat in full.
  EXPECT_LT(run.err.size(), 1000u) << "the message tells, it does not repeat the file";
  EXPECT_EQ(ReadFile("state.json"), GetParam().text);
}

// Several cases sit right at a limit. 1024 * 1024 + 1 spaces are one byte too many, and the size
// is reported although spaces are no JSON either. The track of 38 digits is one over 37. The
// million-character track stays below the file limit of 1048576 bytes, so it reaches the track's
// own check. Positions count from 1: in "4111A" the A, code 65, is at 5, and in the second line of
// "not_json" the comma is at column 4, after two spaces and a brace.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStateTest,
    ::testing::Values(
        BadState{"not_json", "{\"readers\": [\n  {,}]}", "is not valid JSON (at line 2, column 4)"},
        BadState{"misspelt_field", R"({"readers": [{"firmwar": "x"}]})",
                 "readers[0] unknown field \"firmwar\""},
        BadState{"short_record", R"({"readers": [{"record": "0202"}]})",
                 "readers[0].record must be the 16 record bytes as 32 hex digits"},
        BadState{"unknown_call", R"({"failOnCall": {"Explode": 1}})",
                 "\"Explode\" is not a call that can fail here"},
        BadState{"count_from_one", R"({"readers": [{"failOnCall": {"SetFeature": 0}}]})",
                 "counts from 1"},
        BadState{"reader_ids_elsewhere", R"({"otherInterfaces": [{"ids": "0d3a:001b"}]})",
                 "are the reader's"},
        BadState{"number_beyond_a_double", R"({"readers": [{"reportLength": 1e400}]})",
                 "cannot be used: number overflow"},
        BadState{"far_too_large", std::string(1024 * 1024 + 1, ' '),
                 "cannot be read: it is larger than 1024 KiB"},
        BadState{"card_not_an_object", R"({"readers": [{"card": "B4111"}]})",
                 "readers[0].card must be an object"},
        BadState{"card_unknown_track", R"({"readers": [{"card": {"track3": "1"}}]})",
                 "readers[0].card unknown field \"track3\""},
        BadState{"card_track_not_a_text", R"({"readers": [{"card": {"track1": 4111}}]})",
                 "readers[0].card.track1 must be a text"},
        BadState{"card_track_null", R"({"readers": [{"card": {"track2": null}}]})",
                 "readers[0].card.track2 must be a text"},
        BadState{"card_track_outside_the_code_page",
                 R"({"readers": [{"card": {"jis2": "\u3042"}}]})",
                 "readers[0].card.jis2 holds a character outside Windows-1252"},
        BadState{"card_track_character_no_card_holds",
                 R"({"readers": [{"card": {"track2": "4111A"}}]})",
                 "readers[0].card.track2 holds character code 65 at position 5, which Track 2 "
                 "cannot hold (codes 48 to 63)"},
        BadState{"card_track_with_nul", R"({"readers": [{"card": {"track1": "B41\u0000"}}]})",
                 "readers[0].card.track1 holds character code 0 at position 4"},
        BadState{"card_track_too_long",
                 R"({"readers": [{"card": {"track2": ")" + std::string(38, '4') + R"("}}]})",
                 "readers[0].card.track2 is longer than 37 characters"},
        BadState{
            "card_track_huge",
            R"({"readers": [{"card": {"track1": ")" + std::string(1000 * 1000, 'B') + R"("}}]})",
            "readers[0].card.track1 is longer than 76 characters"}),
    [](const auto& test) { return test.param.name; });

// The machine's own HID devices: on a host without any, list must say so plainly. Linux's hidraw
// folder; the Windows search has its own test (WindowsSearchTest).
#ifndef _WIN32
TEST_F(KrvctlTest, ListOnAMachineWithoutHidDevicesSaysSo) {
  // is_empty sets `error` when the folder is missing, so it has to be called before `error` is
  // looked at. The test is skipped only for a folder that exists and has entries; a missing folder
  // and an empty one both count as a machine without HID devices.
  std::error_code error;
  if (!std::filesystem::is_empty("/sys/class/hidraw", error) && !error)
    GTEST_SKIP() << "this machine has HID devices";
  // Run and not Simulated: without --simulated krvctl searches the machine itself.
  const Finished run = Run({"list"});
  EXPECT_EQ(run.status, 3);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr("No reader found: this machine has no HID interfaces at all"));
}
#endif

}  // namespace
}  // namespace krv::ctl::test
