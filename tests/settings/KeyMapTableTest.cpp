// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/FileBytes.h"
#include "settings/KeyMapTable.h"
#include "tests/settings/ReaderFixture.h"

namespace krv {
namespace {

// Tests the table that turns a character code into a key stroke, and its way through layout files
// and to the reader. Character c owns two neighbouring bytes, at 2 * c and 2 * c + 1: first the
// number for the keys held down, such as 0 for none and 1 for Shift, then the usage of the key
// itself. The built-in tables serve as reference; ReadKeyLayout changes a table in place from file
// lines, KeyLayoutFileText writes one out, and DownloadKeyLayout sends one to the fixture's reader
// in four blocks. Most tests compare through this pair.
std::pair<int, int> Entry(const KeyMapTable& t, unsigned c) {
  return {t[2 * c], t[2 * c + 1]};
}

TEST(KeyMapTableTest, BuiltInEnglishTableTypesUsCharacters) {
  const KeyMapTable t = BuiltInEnglishKeyTable();
  struct Case {
    unsigned c;
    std::pair<int, int> entry;
  };
  for (const Case& c :
       {Case{'\r', {0, 0x28}}, Case{' ', {0, 0x2C}}, Case{'a', {0, 0x04}}, Case{'Z', {1, 0x1D}},
        Case{'1', {0, 0x1E}}, Case{'0', {0, 0x27}}, Case{'!', {1, 0x1E}}, Case{')', {1, 0x27}},
        Case{'@', {1, 0x1F}}, Case{'^', {1, 0x23}}, Case{'|', {1, 0x31}}, Case{'"', {1, 0x34}},
        Case{'~', {1, 0x35}}, Case{'?', {1, 0x38}}, Case{'\t', {0, 0}}, Case{27, {0, 0}},
        Case{127, {0, 0}}}) {
    EXPECT_EQ(Entry(t, c.c), c.entry) << int(c.c);
  }
  int filled = 0;
  // Counts by the key usage, because the first number is 0 for plain keys too and cannot tell a
  // filled entry from an empty one.
  for (unsigned c = 0; c < 128; ++c) filled += t[2 * c + 1] != 0;
  EXPECT_EQ(filled, 96) << "95 printable characters and carriage return";
  // Byte 256 is where character 128 starts, so the upper half of the codes types nothing.
  EXPECT_TRUE(std::all_of(t.begin() + 256, t.end(), [](auto b) { return b == 0; }));
}

TEST(KeyMapTableTest, OthersTableDiffersInExactlyTheGermanEntries) {
  const KeyMapTable english = BuiltInEnglishKeyTable();
  const KeyMapTable others = BuiltInOthersKeyTable();
  int differences = 0;
  // Compares both numbers as one pair, so a character whose key and held keys both differ still
  // counts once.
  for (unsigned c = 0; c < 256; ++c) differences += Entry(english, c) != Entry(others, c);
  EXPECT_EQ(differences, 31);
  EXPECT_EQ(Entry(others, '@'), std::make_pair(6, 0x14));
  EXPECT_EQ(Entry(others, '^'), std::make_pair(16, 0x35));
  EXPECT_EQ(Entry(others, '`'), std::make_pair(17, 0x2E));
  EXPECT_EQ(Entry(others, '|'), std::make_pair(6, 0x64));
  EXPECT_EQ(Entry(others, 'z'), std::make_pair(0, 0x1C));
}

// A German keyboard has "<", ">" and "|" on the key beside left Shift: plain, with Shift and
// with AltGr. Any character put on the space bar's usage would come out as a blank.
TEST(KeyMapTableTest, GermanTableTypesLessGreaterAndBarOnTheKeyBesideLeftShift) {
  const KeyMapTable others = BuiltInOthersKeyTable();
  constexpr int kBesideLeftShift = 0x64;
  EXPECT_EQ(Entry(others, '<'), std::make_pair(0, kBesideLeftShift));
  EXPECT_EQ(Entry(others, '>'), std::make_pair(1, kBesideLeftShift));
  EXPECT_EQ(Entry(others, '|'), std::make_pair(6, kBesideLeftShift));
  for (unsigned c = 0; c < 256; ++c) {
    if (c != ' ') {
      EXPECT_NE(Entry(others, c).second, 0x2C) << "character " << c << " types a blank";
    }
  }
}

std::vector<std::uint8_t> LayoutFile(int lines, const std::function<std::string(int)>& line) {
  std::string text;
  for (int k = 0; k < lines; ++k) text += line(k) + "\r\n";
  return {text.begin(), text.end()};
}
std::string Valid(int k) {
  return "key" + std::to_string(k) + " = " + std::to_string(k % 7) + ", " + std::to_string(k);
}

TEST(KeyLayoutFileTest, ReadsTheFirst128LinesAndStopsAtErrors) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    KeyLayoutReadResult::Outcome outcome;
    std::size_t entriesRead;
  };
  using O = KeyLayoutReadResult::Outcome;
  // A full file of 128 lines in which the line with index "bad", counted from 0, is replaced. The
  // entries before it are valid, so entriesRead is expected to equal "bad".
  const auto broken = [](int bad, std::string text) {
    return LayoutFile(128, [=](int k) { return k == bad ? text : Valid(k); });
  };
  for (const Case& c : {
           Case{"valid", LayoutFile(128, Valid), O::Complete, 128},
           Case{"200 lines", LayoutFile(200, Valid), O::Complete, 128},
           Case{"100 lines", LayoutFile(100, Valid), O::ReadError, 100},
           Case{"51st line lacks '= '", broken(50, "label =1, 4"), O::InvalidLine, 50},
           Case{"a value of 300", broken(70, "x = 300, 4"), O::ReadError, 70},
           Case{"one value only", broken(5, "x = 1"), O::ReadError, 5},
       }) {
    SCOPED_TRACE(c.name);
    KeyMapTable table = BuiltInOthersKeyTable();
    const KeyMapTable before = table;
    int callbacks = 0;
    const KeyLayoutReadResult r = ReadKeyLayout(c.file, table, [&] { ++callbacks; });
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.entriesRead, c.entriesRead);
    // The callback runs once for each line tried, including the one that fails: 50 entries read
    // mean 51 calls. The file of 100 lines gives 101, as the attempt to read a further line counts
    // too. A complete read stops at 128, hence the minimum.
    EXPECT_EQ(callbacks, static_cast<int>(std::min<std::size_t>(c.entriesRead + 1, 128)));
    // Reading changes the table as it goes and does not undo anything on an error: codes before
    // the stop hold the file's values, the rest keep what the table held before.
    for (unsigned k = 0; k < 128; ++k) {
      const bool replaced = k < c.entriesRead;
      const std::pair<int, int> expected =
          replaced ? std::make_pair(static_cast<int>(k % 7), static_cast<int>(k))
                   : Entry(before, k);
      ASSERT_EQ(Entry(table, k).second, expected.second) << k;
    }
    if (c.outcome == O::ReadError) {
      EXPECT_FALSE(r.errorDescription.empty());
    }
  }
}

// The layout files the utility makes are written as the shipped German one is, byte for byte.
TEST(KeyLayoutFileTest, TheGermanTableIsWrittenAsTheShippedFile) {
  const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(KRV_GERMAN_LAYOUT_FILE);
  // ASSERT leaves the test here if the file cannot be read, so the empty optional is not
  // dereferenced below.
  ASSERT_TRUE(file.has_value()) << KRV_GERMAN_LAYOUT_FILE;
  EXPECT_EQ(KeyLayoutFileText(BuiltInOthersKeyTable()), std::string(file->begin(), file->end()));
}

// The layout file shipped beside the programs, which "Others" reads by default, is the built-in
// German table as a layout file: every one of its 128 CR LF lines carries a label and the entry.
TEST(KeyLayoutFileTest, TheShippedGermanFileReadsBackIntoTheBuiltInGermanTable) {
  const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(KRV_GERMAN_LAYOUT_FILE);
  ASSERT_TRUE(file.has_value()) << KRV_GERMAN_LAYOUT_FILE;
  const std::string text(file->begin(), file->end());
  std::size_t lines = 0;
  // Each round takes one line and moves past its two ending bytes. Searching for the pair alone
  // would let a lone CR or LF slip into a line, so each line is also searched for either one.
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "line " << lines + 1 << " does not end in CR LF";
    const std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "line " << lines + 1;
    const std::size_t marker = line.find("= ");
    EXPECT_TRUE(marker != std::string::npos && marker > 0) << "no label in \"" << line << '"';
    start = end + 2;
  }
  EXPECT_EQ(lines, kKeyLayoutLines);

  // Every entry the file does not set would stay 0xFF, and differ from the built-in table.
  KeyMapTable read{};
  std::fill(read.begin(), read.begin() + 2 * kKeyLayoutLines, std::uint8_t{0xFF});
  const KeyLayoutReadResult result = ReadKeyLayout(*file, read);
  EXPECT_EQ(result.outcome, KeyLayoutReadResult::Outcome::Complete);
  const KeyMapTable german = BuiltInOthersKeyTable();
  // The file sets codes 0 to 127 only. The codes above them still hold the zeros of the fresh
  // table, so equality over all 256 also shows that the German table is empty there.
  for (unsigned c = 0; c < 256; ++c) {
    EXPECT_EQ(Entry(read, c), Entry(german, c)) << "character " << c;
  }
}

TEST(KeyLayoutFileTest, ValuesAreReadLeniently) {
  KeyMapTable table{};
  const std::vector<std::uint8_t> file = LayoutFile(128, [](int k) {
    switch (k) {
      case 0:
        return std::string("a = b = 1, 4");  // split at the first "= " only
      case 1:
        return std::string("= 2.5,3.5,9");  // halves to even; a third value is ignored
      case 2:
        return std::string("x = letters, 7");
      case 3:
        return std::string("x = 1, 4");
      default:
        return Valid(k);
    }
  });
  ASSERT_EQ(ReadKeyLayout(file, table).outcome, KeyLayoutReadResult::Outcome::Complete);
  // After the first "= " the line goes on with "b = 1", which does not start with a number and so
  // reads as 0; the 4 behind the comma is read as usual.
  EXPECT_EQ(Entry(table, 0), std::make_pair(0, 4));
  EXPECT_EQ(Entry(table, 1), std::make_pair(2, 4));
  EXPECT_EQ(Entry(table, 2), std::make_pair(0, 7));
  EXPECT_EQ(Entry(table, 3), std::make_pair(1, 4));
}

// A layout file edited by hand or by a script may end some lines differently from the rest; each
// ending still ends one line, so every entry lands on its own code.
TEST(KeyLayoutFileTest, EveryLineEndEndsALine) {
  struct Case {
    const char* name;
    std::string (*ending)(int k);
  };
  for (const Case& c : {
           Case{"CR LF, line 6 LF alone",
                [](int k) { return std::string(k == 5 ? "\n" : "\r\n"); }},
           Case{"CR LF, line 6 CR alone",
                [](int k) { return std::string(k == 5 ? "\r" : "\r\n"); }},
           Case{"LF, line 6 CR LF", [](int k) { return std::string(k == 5 ? "\r\n" : "\n"); }},
           Case{"LF alone", [](int) { return std::string("\n"); }},
       }) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int k = 0; k < 128; ++k) text += Valid(k) + c.ending(k);
    KeyMapTable table{};
    const KeyLayoutReadResult r =
        ReadKeyLayout(std::vector<std::uint8_t>(text.begin(), text.end()), table);
    EXPECT_EQ(r.outcome, KeyLayoutReadResult::Outcome::Complete);
    EXPECT_EQ(r.entriesRead, 128u);
    for (int k = 0; k < 128; ++k)
      ASSERT_EQ(Entry(table, static_cast<unsigned>(k)), std::make_pair(k % 7, k)) << k;
  }
}

using KeyLayoutDownloadTest = test::ReaderFixture;

// Each block has three bytes in front, the third being the block number, and then 128 bytes of
// table, which is 64 characters. Carriage return, code 13, therefore sits at 3 + 2 * 13 = 29 in
// block 0, and "@", code 64, opens block 1 at byte 3.
TEST_F(KeyLayoutDownloadTest, FourBlocksCarryTheTable) {
  ASSERT_TRUE(DownloadKeyLayout(usb, BuiltInEnglishKeyTable()));
  const auto blocks = sent();
  ASSERT_EQ(blocks.size(), 4u);
  for (std::uint8_t j = 0; j < 4; ++j) {
    EXPECT_EQ(blocks[j][1], 0x30);
    EXPECT_EQ(blocks[j][2], j);
  }
  EXPECT_EQ(std::make_pair(int{blocks[0][29]}, int{blocks[0][30]}), std::make_pair(0, 0x28))
      << "carriage return";
  EXPECT_EQ(std::make_pair(int{blocks[1][3]}, int{blocks[1][4]}), std::make_pair(1, 0x1F))
      << "commercial at";
  // Blocks 2 and 3 carry codes 128 to 255, which are empty in the English table but are sent all
  // the same.
  for (int j : {2, 3}) {
    EXPECT_TRUE(std::all_of(blocks[j].begin() + 3, blocks[j].end(), [](auto b) { return b == 0; }));
  }
  EXPECT_EQ(reader().keyLayout, BuiltInEnglishKeyTable());
}

TEST_F(KeyLayoutDownloadTest, AFailedBlockStopsTheRestAndClosesTheConnection) {
  // The second block fails. It still counts among those sent, but the reader keeps only the first
  // 128 bytes, codes 0 to 63, and the rest of its table stays zero. A failed download can thus
  // leave part of a new layout in the reader.
  host.failNth(HidCall::SetFeature, 2);
  const KeyMapTable others = BuiltInOthersKeyTable();
  EXPECT_FALSE(DownloadKeyLayout(usb, others));
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_TRUE(std::equal(others.begin(), others.begin() + 128, reader().keyLayout.begin()));
  EXPECT_TRUE(std::all_of(reader().keyLayout.begin() + 128, reader().keyLayout.end(),
                          [](auto b) { return b == 0; }));
}

}  // namespace
}  // namespace krv
