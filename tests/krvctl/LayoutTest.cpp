// SPDX-License-Identifier: GPL-3.0-or-later
// krvctl layout: layout files from the system's keyboard data, and the list of the shipped ones.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/krvctl/KrvctlTest.h"
#include "tests/support/KeyboardXServer.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string Shipped(const std::string& name) {
  std::ifstream in(std::string(KRV_LAYOUTS_FOLDER) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class LayoutTest : public KrvctlTest {};

// The file made for a keyboard is the one shipped for it, to standard output or to -o's file.
TEST_F(LayoutTest, MakesTheFileOfANamedKeyboard) {
  const Finished out = Run({"layout", "ch(fr)"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, Shipped("swiss-french.key"));
  EXPECT_THAT(out.err, IsEmpty());

  const Finished file = Run({"layout", "fr", "-o", Path("fr.key")});
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_THAT(file.out, IsEmpty());
  EXPECT_EQ(ReadFile("fr.key"), Shipped("french.key"));
}

// A keyboard without Latin letters leaves them without a key and says so, in the layout check's
// words.
TEST_F(LayoutTest, TellsWhatTheKeyboardCannotType) {
  const Finished run = Run({"layout", "ru"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("krvctl: Note: \"a\" has no key on the keyboard \"ru\".\n"));
  EXPECT_THAT(run.out, HasSubstr("097 'a'= 0, 0\r\n"));
}

// Names that are none, and keyboards the data lacks: status 2, nothing written, and where the
// names are listed.
TEST_F(LayoutTest, RefusesWhatIsNoKeyboard) {
  for (const char* name : {"xx", "fr(nosuch)", "../../etc/passwd", "fr("}) {
    SCOPED_TRACE(name);
    const Finished run = Run({"layout", name, "-o", Path("out.key")});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("localectl list-x11-keymap-layouts"));
    EXPECT_FALSE(Exists("out.key"));
  }
  EXPECT_EQ(Run({"layout", "fr", "de"}).status, 2);
  EXPECT_EQ(Run({"layout", "--list", "fr"}).status, 2);
}

// The shipped files, each with the keyboard it was made for and its name for the operator; the
// build folder holds them beside krvctl, as an installation does.
TEST_F(LayoutTest, ListsTheShippedFiles) {
  const Finished run = Run({"layout", "--list"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = run.OutLines();
  EXPECT_EQ(lines.size(), 25u);
  const std::string folder = std::filesystem::path(KRVCTL_PROGRAM).parent_path().string();
  EXPECT_THAT(lines, ::testing::Contains(folder + "/germany.key  de  German"));
  EXPECT_THAT(lines, ::testing::Contains(folder + "/swiss-french.key  ch(fr)  Swiss French"));

  const Finished json = Run({"--json", "layout", "--list"});
  EXPECT_THAT(json.OutLines()[0], HasSubstr("\"keyboard\":\"de\",\"name\":\"German\""));
}

// Without a name, the keyboard the X server types with: setxkbmap fr makes the French table.
TEST_F(LayoutTest, WithoutANameTheXServersKeyboard) {
  const krv::test::KeyboardXServer server(300 + ::getpid() % 200, "fr");
  if (!server.Ready())
    GTEST_SKIP() << "needs Xvfb and setxkbmap";
  RunOptions options;
  options.env["DISPLAY"] = server.Display();
  const Finished run = Run({"layout"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Shipped("french.key"));
  EXPECT_THAT(run.err, HasSubstr("This computer's keyboard: \"French\", from the X server's "
                                 "keymap (DISPLAY=" +
                                 server.Display() + ")."));
}

}  // namespace
}  // namespace krv::ctl::test
