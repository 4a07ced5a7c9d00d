// SPDX-License-Identifier: GPL-3.0-or-later
// Which keyboard this computer types with, from each place the system keeps it.
#include "keyboards/ThisKeyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/FileBytes.h"
#include "tests/support/KeyboardXServer.h"

namespace krv {
namespace {

using namespace std::string_literals;

std::string TextOf(const std::optional<XkbKeyboardName>& name) {
  return name ? name->Text() : "(none)";
}

TEST(ThisKeyboard, EachSourceGivesItsFirstLayout) {
  const struct {
    const char* name;
    std::optional<XkbKeyboardName> (*parse)(std::string_view);
    std::string text;
    const char* keyboard;
  } cases[] = {
      {"localectl", KeyboardOfLocalectlStatus,
       "   System Locale: LANG=de_CH.UTF-8\n       VC Keymap: ch\n      X11 Layout: ch\n"
       "       X11 Model: pc105\n     X11 Variant: fr\n",
       "ch(fr)"},
      {"localectl, unset", KeyboardOfLocalectlStatus,
       "   System Locale: LANG=C.UTF-8\n       VC Keymap: (unset)\n      X11 Layout: (unset)\n",
       "(none)"},
      {"default keyboard", KeyboardOfDefaultKeyboardFile,
       "# KEYBOARD CONFIGURATION FILE\n\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de,us\"\n"
       "XKBVARIANT=\"nodeadkeys,\"\nXKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n",
       "de(nodeadkeys)"},
      {"default keyboard, unquoted", KeyboardOfDefaultKeyboardFile, "XKBLAYOUT=fr\r\n", "fr"},
      {"default keyboard, commented", KeyboardOfDefaultKeyboardFile, "#XKBLAYOUT=\"fr\"\n",
       "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextOf(c.parse(c.text)), c.keyboard);
  }
}

// A keyboard's name, whatever the X server or the operator calls it, makes a plain file name.
TEST(ThisKeyboard, LayoutFilesAreNamedAfterTheKeyboard) {
  const struct {
    const char* keyboard;
    const char* file;
  } cases[] = {
      {"French", "keyboard-french.key"},
      {"French (Switzerland)", "keyboard-french-switzerland.key"},
      {"ch(fr)", "keyboard-ch-fr.key"},
      {"../../etc/x", "keyboard-etc-x.key"},
      {"", "keyboard-unnamed.key"},
      {"\xC3\x89", "keyboard-unnamed.key"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyboardLayoutFileName(c.keyboard), c.file) << c.keyboard;
}

// Under an X server whose keymap was set with setxkbmap, that keymap is this computer's keyboard.
TEST(ThisKeyboard, IsTheXServersKeymap) {
  const test::KeyboardXServer server(70 + ::getpid() % 200, "fr");
  if (!server.Ready())
    GTEST_SKIP() << "needs Xvfb and setxkbmap";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("krv-this-keyboard-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::string saveError;
  std::string error;
  std::optional<SavedKeyboardLayout> saved;
  std::optional<FoundKeyboard> found;
  const std::optional<XkbLibrary> xkb = LoadXkbLibrary(error);
  {
    const test::KeyboardXServer::AsDisplay display(server);
    saved = SaveThisComputersLayout((folder / "made").string(), saveError);
    if (xkb)
      found = XServerOrSystemKeyboard(*xkb, error);
  }
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->keyboard, "French");
  EXPECT_EQ(found->source, "the X server's keymap (DISPLAY=" + server.Display() + ")");
  // The table it gives is the French one the keyboard data makes.
  std::string describeError;
  const std::optional<KeyboardLayout> french =
      DescribeXkbKeyboard(*xkb, *ParseXkbKeyboardName("fr"), describeError);
  ASSERT_TRUE(french) << describeError;
  EXPECT_EQ(KeyTableForLayout(found->layout), KeyTableForLayout(*french));

  // Saved in a folder made for it, as the file the keyboard data makes for "fr".
  ASSERT_TRUE(saved) << saveError;
  EXPECT_EQ(saved->path, (folder / "made" / "keyboard-french.key").string());
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(saved->path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
            KeyLayoutFileText(KeyTableForLayout(*french)));
  EXPECT_EQ(saved->untypable, "");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace krv
