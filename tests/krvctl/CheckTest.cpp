// SPDX-License-Identifier: GPL-3.0-or-later
// check, and the notes of write and verify: the characters the chosen layout cannot type.
#include "settings/KeyMapTable.h"
#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A layout file of the English entries, with the lines of `changes` replaced.
std::string LayoutFile(const std::map<char, std::string>& changes) {
  const KeyMapTable english = BuiltInEnglishKeyTable();
  std::string file;
  for (int k = 0; k < 128; ++k) {
    const auto changed = changes.find(static_cast<char>(k));
    file += "code" + std::to_string(k) + "= " +
            (changed != changes.end()
                 ? changed->second
                 : std::to_string(english[2 * k]) + ", " + std::to_string(english[2 * k + 1])) +
            "\r\n";
  }
  return file;
}

const std::string kEuroNote =
    "Note: \"€\" in \"General, Package: Prefix\" has no key in the chosen layout.";
const std::string kAtNote =
    "Note: \"@\" in \"card data of Track 1\" has no key in the chosen layout.";
const std::string kSameKeyNote =
    "Note: \"z\" in \"General, Package: Suffix\" is typed with the same key as \"y\" in "
    "\"General, Package: Prefix\" in the chosen layout.";

struct CheckCase {
  std::string name;
  std::map<std::string, std::string> settings;
  std::map<char, std::string> layout;  // written and given with --layout when not empty
  std::vector<std::string> lines;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckLinesTest : public KrvctlTest, public ::testing::WithParamInterface<CheckCase> {};

// No reader is touched: the state file of --simulated is never made.
TEST_P(CheckLinesTest, PrintsOneNotePerProblemAndExits1WhenThereIsAny) {
  const CheckCase& c = GetParam();
  WriteFile("a.map", SettingsFile(c.settings));
  std::vector<std::string> arguments = {"check", Path("a.map")};
  if (!c.layout.empty()) {
    WriteFile("l.key", LayoutFile(c.layout));
    arguments.insert(arguments.end(), {"--layout", Path("l.key")});
  }
  const Finished run = Simulated(arguments);
  EXPECT_EQ(run.status, c.lines.empty() ? 0 : 1);
  EXPECT_THAT(run.OutLines(), ElementsAreArray(c.lines));
  EXPECT_THAT(run.err, IsEmpty());
  EXPECT_FALSE(Exists("state.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckLinesTest,
    ::testing::Values(CheckCase{"english", {{"PP", "ACME"}}, {}, {}},
                      // The settings file holds Windows-1252: 0x80 is the euro sign.
                      CheckCase{"euro", {{"PP", "\x80"}}, {}, {kEuroNote}},
                      CheckCase{"at_without_key", {{"L", "1"}}, {{'@', "0, 0"}}, {kAtNote}},
                      CheckCase{"at_without_key_track1_disabled",
                                {{"L", "1"}, {"TK1M", "0"}},
                                {{'@', "0, 0"}},
                                {}},
                      CheckCase{"y_and_z_on_one_key",
                                {{"L", "1"}, {"PP", "y"}, {"PS", "z"}},
                                {{'z', "0, 28"}},
                                {kSameKeyNote}}));

TEST_F(KrvctlTest, CheckPrintsOneJsonObjectPerNote) {
  WriteFile("a.map", SettingsFile({{"L", "1"}, {"PP", "y\x80"}, {"PS", "z"}}));
  WriteFile("l.key", LayoutFile({{'z', "0, 28"}}));
  const Finished run = Run({"--json", "check", Path("a.map"), "--layout", Path("l.key")});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(
      Json::parse(lines[0]),
      Json({{"character", "€"}, {"place", "General, Package: Prefix"}, {"problem", "no-key"}}));
  EXPECT_EQ(Json::parse(lines[1]),
            Json({{"character", "z"},
                  {"place", "General, Package: Suffix"},
                  {"problem", "same-key"},
                  {"sameKeyAs", {{"character", "y"}, {"place", "General, Package: Prefix"}}}}));
}

// L:1 without --layout takes the file chosen in the window, as write does; a file that cannot
// be used ends check with write's status for it.
TEST_F(KrvctlTest, CheckFindsTheLayoutAsWriteDoesAndRefusesFilesAsWriteDoes) {
  WriteFile("a.map", SettingsFile({{"L", "1"}}));
  WriteFile("l.key", LayoutFile({{'@', "0, 0"}}));
  StoreInWindow("File", Path("l.key"));
  const Finished remembered = Run({"check", Path("a.map")});
  EXPECT_EQ(remembered.status, 1);
  EXPECT_THAT(remembered.OutLines(), ElementsAre(kAtNote));
  EXPECT_THAT(remembered.err, HasSubstr("Using the layout file chosen in the utility's window"));

  WriteFile("short.key", "code0= 0, 0\r\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{Path("missing.map")},
        {Path("a.map"), "--layout", Path("missing.key")},
        {Path("a.map"), "--layout", Path("short.key")}}) {
    std::vector<std::string> write = {"write"};
    std::vector<std::string> check = {"check"};
    write.insert(write.end(), arguments.begin(), arguments.end());
    check.insert(check.end(), arguments.begin(), arguments.end());
    const Finished checked = Run(check);
    EXPECT_EQ(checked.status, 6) << arguments[0];
    EXPECT_EQ(checked.status, Simulated(write).status) << arguments[0];
    EXPECT_THAT(checked.out, IsEmpty());
  }
}

// write and verify tell the same notes on standard error and end as they would without them.
TEST_F(KrvctlTest, WriteAndVerifyWarnOfWhatTheLayoutCannotType) {
  WriteFile("a.map", SettingsFile({{"PP", "\x80"}}));
  const Finished written = Simulated({"write", Path("a.map")});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_THAT(written.OutLines(), ElementsAre("sim:reader  written"));
  EXPECT_THAT(written.err, HasSubstr("krvctl: " + kEuroNote + "\n"));

  const Finished verified = Simulated({"verify", Path("a.map")});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_THAT(verified.err, HasSubstr("krvctl: " + kEuroNote + "\n"));

  // verify checks against the layout write would send, given the same way.
  WriteFile("b.map", SettingsFile({{"L", "1"}}));
  WriteFile("l.key", LayoutFile({{'@', "0, 0"}}));
  const Finished others = Simulated({"verify", Path("b.map"), "--layout", Path("l.key")});
  EXPECT_THAT(others.err, HasSubstr("krvctl: " + kAtNote + "\n"));
}

}  // namespace
}  // namespace krv::ctl::test
