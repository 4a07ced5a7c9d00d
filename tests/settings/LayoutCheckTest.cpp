// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "settings/LayoutCheck.h"

namespace krv {
namespace {

using Kind = LayoutProblem::Kind;

// A layout file as an operator edits one: the English entries with some lines changed, read as
// Update reads it.
KeyMapTable LayoutFileTable(const std::map<char, std::pair<int, int>>& changes) {
  const KeyMapTable english = BuiltInEnglishKeyTable();
  std::string text;
  for (int k = 0; k < 128; ++k) {
    std::pair<int, int> entry{english[2 * k], english[2 * k + 1]};
    // A change replaces the whole entry, held keys and key usage together; characters not named
    // keep their English entry.
    if (const auto changed = changes.find(static_cast<char>(k)); changed != changes.end())
      entry = changed->second;
    text += "code" + std::to_string(k) + "= " + std::to_string(entry.first) + ", " +
            std::to_string(entry.second) + "\r\n";
  }
  // ReadKeyLayout overwrites the first 128 entries in place. The Complete outcome is checked so
  // that no German start value can remain among them and blur a case.
  KeyMapTable table = BuiltInOthersKeyTable();
  const std::vector<std::uint8_t> file(text.begin(), text.end());
  EXPECT_EQ(ReadKeyLayout(file, table).outcome, KeyLayoutReadResult::Outcome::Complete);
  return table;
}

// A missing key concerns one character in one place, so the last two members stay empty. For
// SameKey they name the other character and where it is used.
LayoutProblem NoKey(std::string character, std::string place) {
  return {Kind::NoKey, std::move(character), std::move(place), {}, {}};
}

TEST(LayoutCheckTest, FindsTheCharactersTheTableCannotType) {
  struct Case {
    const char* name;
    std::function<void(SettingsForm&)> change;
    KeyMapTable table;
    std::vector<LayoutProblem> problems;
  };
  const KeyMapTable english = BuiltInEnglishKeyTable();
  // No initial setting contains "@", so it can be reported only through the card data of Track 1.
  // That is why the same table gives no problem once that track's decode mode is 0.
  const KeyMapTable atWithoutKey = LayoutFileTable({{'@', {0, 0}}});
  const KeyMapTable spaceWithoutKey = LayoutFileTable({{' ', {0, 0}}});
  // Puts "z" on the plain key that "y" has in the English table, so the two characters come out
  // alike.
  const KeyMapTable yzOnOneKey = LayoutFileTable({{'z', {0, 0x1C}}});
  const Case cases[] = {
      {"plain settings, English", [](SettingsForm&) {}, english, {}},
      {"a euro sign, twice, in a prefix and in a sentinel",
       [](SettingsForm& f) {
         // The character stands twice in this field but is reported once for it; the sentinel
         // below gets a problem of its own, because the place differs.
         f[SettingField::PackagePrefix] = "a€€";
         f[SettingField::Track1StartSentinel] = " € ";
       },
       english,
       {NoKey("€", "General, Package: Prefix"), NoKey("€", "ISO Tracks, Track1: SS")}},
      {"@ without a key, Track 1 read",
       [](SettingsForm&) {},
       atWithoutKey,
       {NoKey("@", "card data of Track 1")}},
      {"@ without a key, Track 1 disabled",
       [](SettingsForm& f) { f[SettingList::Track1DecodeMode] = 0; },
       atWithoutKey,
       {}},
      {"y and z on one key",
       [](SettingsForm& f) {
         f[SettingField::PackagePrefix] = "y";
         f[SettingField::PackageSuffix] = "zz";
       },
       yzOnOneKey,
       {{Kind::SameKey, "z", "General, Package: Suffix", "y", "General, Package: Prefix"}}},
      {"control characters in a suffix",
       [](SettingsForm& f) { f[SettingField::Track2Suffix] = "\x1B\t<CR>"; },
       english,
       {}},
      {"a blank without a key: the <SP> text and the start code reach the reader as one",
       [](SettingsForm& f) {
         // With Track 1 off, its card data adds no problem, which leaves the two fields set below.
         f[SettingList::Track1DecodeMode] = 0;
         f[SettingField::SucceedDelimiter] = "<SP>";
         f[SettingField::Jis2StartCode] = "<SP>";
       },
       spaceWithoutKey,
       {NoKey("<SP>", "General, Delimiter: Succeed"),
        NoKey("<SP>", "JIS2 Tracks, Read mode Information: start code")}},
      {"an undefined code page byte is shown as its code",
       [](SettingsForm& f) { f[SettingField::Jis2ErrorMessage] = "\u0081"; },
       english,
       {NoKey("<0x81>", "JIS2 Tracks, JIS Track: Error Message")}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh initial form, so one case's changes cannot reach the next. The
    // problems are compared as a list, so their order counts as well: the package prefix comes
    // before the Track 1 sentinel.
    SettingsForm form = SettingsForm::Initial();
    c.change(form);
    EXPECT_EQ(CheckLayout(form, c.table), c.problems) << c.name;
  }
}

TEST(LayoutCheckTest, NotesSayWhatTheOperatorWillSeeAtTheTill) {
  // The note for a missing key uses the character and its place; the one for a shared key needs
  // all four texts, with the reported character first.
  EXPECT_EQ(LayoutNote(NoKey("€", "General, Package: Prefix")),
            "Note: \"€\" in \"General, Package: Prefix\" has no key in the chosen layout.");
  EXPECT_EQ(
      LayoutNote({Kind::SameKey, "z", "card data of Track 1", "y", "ISO Tracks, Track 1: Prefix"}),
      "Note: \"z\" in \"card data of Track 1\" is typed with the same key as \"y\" in "
      "\"ISO Tracks, Track 1: Prefix\" in the chosen layout.");
}

}  // namespace
}  // namespace krv
