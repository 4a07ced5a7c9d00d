// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user store and the administrator's file as both programs read them without Qt, for what
// only a hand-edited or damaged file holds.
#include "files/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "files/FileBytes.h"

namespace krv {
namespace {

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

StoredText ValueIn(const std::string& file, std::string_view key) {
  return IniValue(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                  "KeyCode", key);
}

// Found by fuzzing: the section's name was kept as a view into the joined line, which was gone
// by the time the next key was compared with it (the sanitizer build reports the read).
TEST(IniValue, ASectionLineContinuedAfterABackslashNamesItsSection) {
  const std::string file = "[KeyCode]" + std::string(40, 'x') + "\\\n" + std::string(40, 'y') +
                           "\nJIS2PWD=abc\n[Other]\\\n\nFile=f\n";
  EXPECT_EQ(ValueIn(file, "JIS2PWD").text, "abc");
  EXPECT_EQ(ValueIn(file, "File").text, std::nullopt);
}

// Found by fuzzing: each continuation appended the whole line joined so far once more, so a
// value over n lines grew as 2^n (a few dozen lines took gigabytes) and came out wrong. (The
// blanks that begin a continued line are part of the value.)
TEST(IniValue, AValueContinuedOverManyLinesIsJoinedOnce) {
  EXPECT_EQ(ValueIn("[KeyCode]\nFile=a\\\n  b\\\nc\n", "File").text, "a  bc");
  std::string file = "[KeyCode]\nFile=";
  for (int i = 0; i < 10; ++i) file += "x\\\n";
  file += "y\n";
  EXPECT_EQ(ValueIn(file, "File").text, std::string(10, 'x') + "y");
}

// An editor may put a byte-order mark before the first section, which Qt skips; read as part of
// the section's name it hid the stored password, and the default one opened the lock.
TEST(IniValue, SkipsAByteOrderMarkBeforeTheFirstSection) {
  const StoredText value = ValueIn("\xEF\xBB\xBF[KeyCode]\r\nJIS2PWD=abc\r\n", "JIS2PWD");
  EXPECT_EQ(value.text, "abc");
  EXPECT_EQ(value.problem, "");
}

TEST(IniValue, ASectionNameWithoutItsBracketIsNoStore) {
  const StoredText value = ValueIn("[Other]\nx=1\n[KeyCode\nJIS2PWD=abc\n", "JIS2PWD");
  EXPECT_EQ(value.text, std::nullopt);
  EXPECT_TRUE(Holds(value.problem, "line 3")) << value.problem;
}

// What only a hand-edited store holds, read by the one rule of both programs (see IniText.h):
// where Qt's own reader and krvctl's once disagreed, and the neighbouring cases of each rule.
TEST(IniValue, HandEditedStoresFollowOneRule) {
  const struct {
    const char* name;
    std::string file;
    const char* key;
    std::optional<std::string> text;
  } cases[] = {
      // An escape Qt does not know is the backslash and the character as typed.
      {"windows path", "[KeyCode]\nFile=C:\\Users\\me\\de.key\n", "File", "C:\\Users\\me\\de.key"},
      {"x without a hex digit", "[KeyCode]\nFile=C:\\xyz\\Un.key\n", "File", "C:\\xyz\\Un.key"},
      {"u escape", "[KeyCode]\nFile=\\u00e9\n", "File", "\\u00e9"},
      {"blank after a backslash at the end", "[KeyCode]\nFile=C:\\dir\\  \n", "File", "C:\\dir\\"},
      {"Qt's escapes", "[KeyCode]\nFile=a\\tb\\\\c\\\"d\\101\\0610\n", "File", "a\tb\\c\"dA10"},
      // \x takes at most four hex digits, one UTF-16 unit.
      {"four hex digits", "[KeyCode]\nFile=\\x0041BC\n", "File", "ABC"},
      {"fewer hex digits", "[KeyCode]\nFile=\\x41\\xe9z\n", "File", "A\xC3\xA9z"},
      {"surrogate pair", "[KeyCode]\nFile=\\xd83d\\xde00\n", "File", "\xF0\x9F\x98\x80"},
      {"lone surrogate", "[KeyCode]\nFile=\\xd800.key\n", "File", "\xEF\xBF\xBD.key"},
      // Section and key names are decoded as Qt encodes them.
      {"%XX in the section", "[Key%43ode]\nFile=a\n", "File", "a"},
      {"%UXXXX in the key", "[KeyCode]\nFil%U0065=b\n", "File", "b"},
      {"% not followed by hex", "[KeyCode]\nFile%zz=c\nFile=d\n", "File", "d"},
      {"blanks around the section name", "[ KeyCode ]\nFile=e\n", "File", "e"},
      {"letter case counts", "[KeyCode]\nfile=lower\n", "File", std::nullopt},
      // CR, LF and CR LF all end a line, even inside an unclosed quote.
      {"CR only", "[KeyCode]\rFile=cr\rJIS2PWD=x\r", "File", "cr"},
      {"mixed ends", "[KeyCode]\r\nJIS2PWD=x\rFile=mixed\n", "File", "mixed"},
      {"unclosed quote", "[KeyCode]\nFile=\"abc\nJIS2PWD=x\n", "JIS2PWD", "x"},
      // A backslash at the very end continues the line; the next line's blanks are kept.
      {"continued line", "[KeyCode]\nFile=ab\\\n   cd\n", "File", "ab   cd"},
      {"continued across CR LF", "[KeyCode]\r\nFile=ab\\\r\ncd\r\n", "File", "abcd"},
      {"escaped backslash at the end", "[KeyCode]\nFile=end\\\\\nJIS2PWD=x\n", "JIS2PWD", "x"},
      {"continuation at the end of the file", "[KeyCode]\nFile=a\\", "File", "a"},
      {"comment ends the line", "[KeyCode]\nFile=a ; note\\\nJIS2PWD=x\n", "JIS2PWD", "x"},
      {"semicolon in quotes", "[KeyCode]\nFile=\"a;b\" \n", "File", "a;b"},
      // "@String(...)" is its text; Qt's other types and any other "@" are no text.
      {"@String", "[KeyCode]\nFile=@String(C:\\\\a.key)\n", "File", "C:\\a.key"},
      {"doubled @", "[KeyCode]\nFile=@@a.key\n", "File", "@a.key"},
      {"Qt's byte array", "[KeyCode]\nFile=@ByteArray(a.key)\n", "File", std::nullopt},
      {"single @", "[KeyCode]\nFile=@a.key\n", "File", std::nullopt},
      {"list", "[KeyCode]\nFile=a, b\n", "File", std::nullopt},
      // Bytes that are no UTF-8 name a file all the same.
      {"Latin-1 byte", "[KeyCode]\nFile=caf\xE9.key\n", "File", "caf\xE9.key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StoredText value = ValueIn(c.file, c.key);
    EXPECT_EQ(value.problem, "");
    EXPECT_EQ(value.text, c.text);
  }
}

// A value that is no text is still there: only a missing key is "nothing stored".
TEST(IniValue, AValueThatIsNoTextIsStillPresent) {
  const struct {
    std::string file;
    bool present;
  } cases[] = {
      {"[KeyCode]\nJIS2PWD=210,14,88,\n", true},
      {"[KeyCode]\nJIS2PWD=@ByteArray(1)\n", true},
      {"[KeyCode]\nJIS2PWD=@x\n", true},
      {"[KeyCode]\nJIS2PWD=\n", true},
      {"[KeyCode]\nFile=a\n[Other]\nJIS2PWD=1,2\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ValueIn(c.file, "JIS2PWD").present, c.present);
  }
}

std::string Edited(const std::string& file, std::string_view section, std::string_view key,
                   std::string_view value) {
  std::string problem;
  const std::optional<std::vector<std::uint8_t>> edited =
      IniWithValue(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                   section, key, value, problem);
  EXPECT_TRUE(edited) << problem;
  return edited ? std::string(edited->begin(), edited->end()) : std::string();
}

// Storing a value touches its own line only: an operator's comments, other sections and keys,
// line ends and byte-order mark stay as they were.
TEST(IniWithValue, ChangesTheKeysOwnLineOnly) {
  const struct {
    const char* name;
    std::string before;
    const char* key;
    std::string after;
  } cases[] = {
      {"replaced where it is", "; mine\r\n[KeyCode]\r\nFile=old ; note\r\nJIS2PWD=\"1,2,\"\r\n",
       "File", "; mine\r\n[KeyCode]\r\nFile=\"new, v\"\r\nJIS2PWD=\"1,2,\"\r\n"},
      {"continued line replaced whole", "[KeyCode]\nFile=a\\\n  b\nJIS2PWD=x\n", "File",
       "[KeyCode]\nFile=\"new, v\"\nJIS2PWD=x\n"},
      {"the last of two equal keys", "[KeyCode]\nFile=1\n[Other]\nx=y\n[KeyCode]\nFile=2\n", "File",
       "[KeyCode]\nFile=1\n[Other]\nx=y\n[KeyCode]\nFile=\"new, v\"\n"},
      {"a name written in escapes", "[Key%43ode]\n  Fil%65 = old\n", "File",
       "[Key%43ode]\n  File=\"new, v\"\n"},
      {"new key after the section's last", "[KeyCode]\rFile=a\r; c\r\r[Other]\rx=y\r", "JIS2PWD",
       "[KeyCode]\rFile=a\rJIS2PWD=\"new, v\"\r; c\r\r[Other]\rx=y\r"},
      {"new key in a section without keys", "\xEF\xBB\xBF[KeyCode]\r\n[Other]\r\n", "File",
       "\xEF\xBB\xBF[KeyCode]\r\nFile=\"new, v\"\r\n[Other]\r\n"},
      {"new section at the end", "[Other]\nx=y", "File",
       "[Other]\nx=y\n\n[KeyCode]\nFile=\"new, v\"\n"},
      // The old last line continued with nothing; a line written after it must not be taken in.
      {"after a continuation at the end of the file", "[KeyCode]\nFile=a\\", "JIS2PWD",
       "[KeyCode]\nFile=a\\\n\nJIS2PWD=\"new, v\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = Edited(c.before, "KeyCode", c.key, "new, v");
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(ValueIn(after, c.key).text, "new, v");
  }
}

// Names as Qt writes them (checked against Qt 6's own output), which read back as the names.
TEST(IniWithValue, ANewFileHoldsTheSectionAndKeyAsQtWritesThem) {
#ifdef _WIN32
  const std::string end = "\r\n";
#else
  const std::string end = "\n";
#endif
  const struct {
    const char* section;
    const char* key;
    std::string written;
  } cases[] = {
      {"KeyCode", "File", "[KeyCode]" + end + "File=v" + end},
      {"Key Code", "a/b", "[Key%20Code]" + end + "a\\b=v" + end},
      {"K\xC3\xA9y \xF0\x9F\x98\x80", "F\xE6\x97\xA5",
       "[K%E9y%20%UD83D%UDE00]" + end + "F%U65E5=v" + end},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const std::string written = Edited("", c.section, c.key, "v");
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(
        IniValue(std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()),
                 c.section, c.key)
            .text,
        "v");
  }
}

TEST(IniWithValue, BytesItCannotReadAreNotEdited) {
  const std::string file = "[KeyCode]\nJIS2PWD=1\n[Other\nx=y\n";
  std::string problem;
  EXPECT_EQ(IniWithValue(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                         "KeyCode", "File", "v", problem),
            std::nullopt);
  EXPECT_TRUE(Holds(problem, "line 3")) << problem;
}

// Every byte, alone and before a digit or a letter (which must not run into an escape before
// it), reads back as it was stored, and storing it changes no other key.
TEST(IniWithValue, EveryTextReadsBackAsStored) {
  const std::string others = "[KeyCode]\nJIS2PWD=\"1,2,\"\n[Other]\nFile=other\n";
  for (int byte = 0; byte < 256; ++byte) {
    for (const std::string after : {"", "1", "f", "g", " "}) {
      const std::string value = std::string(1, static_cast<char>(byte)) + after;
      SCOPED_TRACE(::testing::Message() << "byte " << byte << " then \"" << after << "\"");
      const std::string file = Edited(others, "KeyCode", "File", value);
      EXPECT_EQ(ValueIn(file, "File").text, value);
      EXPECT_EQ(ValueIn(file, "JIS2PWD").text, "1,2,");
      EXPECT_EQ(IniValue(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                         "Other", "File")
                    .text,
                "other");
    }
  }
}

class IniFileValueTest : public ::testing::Test {
 public:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("krv-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path() const { return (folder_ / "USB.ini").string(); }
  void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
  std::filesystem::path folder_;
};

TEST_F(IniFileValueTest, AMissingFileHoldsNothingAndIsNoProblem) {
  const StoredText value = IniFileValue(Path(), "KeyCode", "JIS2PWD");
  EXPECT_EQ(value.text, std::nullopt);
  EXPECT_EQ(value.problem, "");
}

// Symbolic links need a privilege on Windows that a test run does not have.
#ifndef _WIN32
TEST_F(IniFileValueTest, ReadsAValueThroughASymbolicLink) {
  Write("[KeyCode]\nJIS2PWD=abc\n");
  const std::filesystem::path link = folder_ / "link.ini";
  std::filesystem::create_symlink(Path(), link);
  EXPECT_EQ(IniFileValue(link.string(), "KeyCode", "JIS2PWD").text, "abc");
}
#endif

// A store that exists but cannot be read holds no value, and says which file and why: taken for
// "nothing stored", it let the default password open a lock with a password of its own.
TEST_F(IniFileValueTest, AFileThatCannotBeReadIsAProblemNotAnEmptyStore) {
  const struct {
    const char* name;
    std::function<void(const IniFileValueTest&)> make;
    const char* why;
  } cases[] = {
      {"folder", [](const auto& t) { std::filesystem::create_directory(t.Path()); }, "folder"},
      {"larger than any store",
       [](const auto& t) {
         t.Write("[KeyCode]\nJIS2PWD=abc\n[Padding]\nx=" + std::string(kMaxReadFileBytes, 'x'));
       },
       "larger than"},
      {"unclosed section", [](const auto& t) { t.Write("[KeyCode\nJIS2PWD=abc\n"); }, "line 1"},
#ifndef _WIN32
      {"named pipe", [](const auto& t) { ::mkfifo(t.Path().c_str(), 0600); },
       "not an ordinary file"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Path());
    c.make(*this);
    const StoredText value = IniFileValue(Path(), "KeyCode", "JIS2PWD");
    EXPECT_EQ(value.text, std::nullopt);
    EXPECT_TRUE(Holds(value.problem, Path()) && Holds(value.problem, c.why)) << value.problem;
  }
}

}  // namespace
}  // namespace krv
