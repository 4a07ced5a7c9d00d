// SPDX-License-Identifier: GPL-3.0-or-later
// verify: the reader compared field by field with a settings file.
#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST_F(KrvctlTest, VerifyAgreesAfterWrite) {
  // The leading zero in 076 must not count as a difference once the reader holds the number.
  WriteFile("a.map", SettingsFile({{"PP", "<SP>"}, {"TK1Len", "076"}, {"OO", "2"}}));
  ASSERT_EQ(Simulated({"write", Path("a.map")}).status, 0);
  const Finished run = Simulated({"verify", Path("a.map")});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.OutLines(), ElementsAre("sim:reader  agrees with " + Path("a.map")));
  EXPECT_THAT(run.err, IsEmpty());
}

struct DifferenceCase {
  std::string name;
  // Merged over the default reader by its top-level keys, so it names only what the case changes.
  Json reader;                     // the reader's memory
  std::vector<std::string> lines;  // the differences printed
};

void PrintTo(const DifferenceCase& c, std::ostream* os) {
  *os << c.name;
}

class VerifyDifferenceTest : public KrvctlTest,
                             public ::testing::WithParamInterface<DifferenceCase> {};

TEST_P(VerifyDifferenceTest, PrintsEachDifferenceAndExits1) {
  Json reader = {{"strings", {"", "\r\n"}}};
  // update replaces a key's whole value, not single elements. A case that sets "strings" must
  // therefore repeat "\r\n" at index 1, unless it wants PS to differ from the file's <CR>; a case
  // that sets only "record" keeps both default strings.
  reader.update(GetParam().reader);
  WriteState({{"readers", {reader}}});
  WriteFile("a.map", SettingsFile());
  const Finished run = Simulated({"verify", Path("a.map")});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> expected = GetParam().lines;
  // The summary's count comes from the case's own lines, so it cannot drift from them: line_ending
  // expects "in 1 field", list_and_number "in 3 fields". The order of the lines is checked too.
  expected.push_back("sim:reader  differs from " + Path("a.map") + " in " +
                     std::to_string(GetParam().lines.size()) +
                     (GetParam().lines.size() == 1 ? " field" : " fields"));
  EXPECT_THAT(run.OutLines(), ElementsAreArray(expected));
}

// RecordHex takes pairs of position and value: {9, 5} puts 5 at position 9, which is printed as
// OO. In the sentinel case a 0 byte reads as an empty text and '!' as that character. The string
// at index 10 is TK1ErrMsg, whose control character is printed escaped.
INSTANTIATE_TEST_SUITE_P(
    Fields, VerifyDifferenceTest,
    ::testing::Values(
        DifferenceCase{"string",
                       {{"strings", {"X", "\r\n", "", "", "", "", "", "", "", "", "E\x01"}}},
                       {"PP: file \"\", reader \"X\"", "TK1ErrMsg: file \"\", reader \"E\\x01\""}},
        DifferenceCase{
            "line_ending", {{"strings", {"", "\n"}}}, {"PS: file \"<CR>\", reader \"\\n\""}},
        DifferenceCase{"list_and_number",
                       {{"record", RecordHex({{2, 0}, {9, 5}, {15, 99}})}},
                       {"JIS2M: file \"2\", reader \"0\"", "OO: file \"0\", reader \"5\"",
                        "JIS2Len: file \"37\", reader \"99\""}},
        DifferenceCase{"sentinel",
                       {{"record", RecordHex({{3, 0}, {4, '!'}})}},
                       {"TK1SS: file \"%\", reader \"\"", "TK1ES: file \"?\", reader \"!\""}}),
    [](const auto& test) { return test.param.name; });

TEST_F(KrvctlTest, VerifyWithJsonGivesOneObjectPerLine) {
  // Only position 11 is set. The one difference expected below therefore also requires that the
  // simulated reader's defaults agree with SettingsFile() everywhere else.
  WriteState({{"readers", {{{"record", RecordHex({{11, 40}})}}}}});
  WriteFile("a.map", SettingsFile());
  const Finished run = Simulated({"--json", "verify", Path("a.map")});
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(run.OutLines().size(), 2u);
  // Field values are JSON strings even where they are numbers, while the summary's count of
  // differences is a number.
  EXPECT_EQ(Json::parse(run.OutLines()[0]),
            Json({{"key", "TK1Len"}, {"file", "76"}, {"reader", "40"}}));
  EXPECT_EQ(Json::parse(run.OutLines()[1]), Json({{"path", "sim:reader"},
                                                  {"file", Path("a.map")},
                                                  {"result", "differ"},
                                                  {"differences", 1}}));
}

// The read mode is written only by set-read-mode and the layout never comes back, so neither
// can make a reader differ.
TEST_F(KrvctlTest, VerifyIgnoresTheReadModeAndTheLayout) {
  // The string at index 13 and the file's JIS2Prohibit, 0AB, differ in every character, yet the
  // status is 0. Index 1 keeps "\r\n" so that PS agrees. Letters A to F right after \x01 would be
  // read as part of the escape; Z ends it.
  WriteState(
      {{"readers",
        {{{"strings", {"", "\r\n", "", "", "", "", "", "", "", "", "", "", "", "\x01ZZ"}}}}}});
  WriteFile("a.map", SettingsFile({{"JIS2Prohibit", "0AB"}}));
  EXPECT_EQ(Simulated({"verify", Path("a.map")}).status, 0);
}

TEST_F(KrvctlTest, VerifyOfAFailingReaderGivesStatus5) {
  // The fifteenth GetFeature call falls in the reading of the configuration record, as the message
  // below shows. If verify makes more or fewer such calls before it, this number has to move with
  // them.
  WriteState({{"readers", {{{"failOnCall", {{"GetFeature", 15}}}}}}});
  WriteFile("a.map", SettingsFile());
  const Finished run = Simulated({"verify", Path("a.map")});
  EXPECT_EQ(run.status, 5);
  // A reader that fails partway gives no differences at all, so a script cannot take a partial
  // comparison for a result.
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, HasSubstr("did not accept a report while reading its configuration record"));
}

}  // namespace
}  // namespace krv::ctl::test
