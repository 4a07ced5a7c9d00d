// The per-user store as krvctl reads it, for what only a hand-edited file holds.
#include <gtest/gtest.h>

#include <string>

#include "tools/krvctl/WindowStore.h"

namespace krv::ctl {
namespace {

std::optional<std::string> ValueIn(const std::string& file, std::string_view key) {
  return IniValue(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                  "KeyCode", key);
}

// Found by fuzzing: the section's name was kept as a view into the joined line, which was gone
// by the time the next key was compared with it (the sanitizer build reports the read).
TEST(IniValue, ASectionLineContinuedAfterABackslashNamesItsSection) {
  const std::string file = "[KeyCode]" + std::string(40, 'x') + "\\\n" + std::string(40, 'y') +
                           "\nJIS2PWD=abc\n[Other]\\\n\nFile=f\n";
  EXPECT_EQ(ValueIn(file, "JIS2PWD"), "abc");
  EXPECT_EQ(ValueIn(file, "File"), std::nullopt);
}

// Found by fuzzing: each continuation appended the whole line joined so far once more, so a
// value over n lines grew as 2^n (a few dozen lines took gigabytes) and came out wrong.
TEST(IniValue, AValueContinuedOverManyLinesIsJoinedOnce) {
  EXPECT_EQ(ValueIn("[KeyCode]\nFile=a\\\n  b\\\nc\n", "File"), "abc");
  std::string file = "[KeyCode]\nFile=";
  for (int i = 0; i < 10; ++i) file += "x\\\n";
  file += "y\n";
  EXPECT_EQ(ValueIn(file, "File"), std::string(10, 'x') + "y");
}

}  // namespace
}  // namespace krv::ctl
