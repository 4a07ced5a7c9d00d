// SPDX-License-Identifier: GPL-3.0-or-later
// The real user32 calls. Wine answers every layout with its own keymap (the X server's, or US
// without a display), so only the US answers are checked; for the other layouts, that the calls
// neither crash nor leave the session with a layout it did not have.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "keyboards/WindowsKeyboards.h"
#include "settings/KeyMapTable.h"

namespace krv {
namespace {

TEST(WindowsKeyboardsOnWindows, UsLayoutTypesLettersDigitsAndEnter) {
  SystemKeyboardCalls windows;
  const std::vector<WindowsLayoutHandle> before = windows.LoadedLayouts();
  std::string error;
  const std::optional<KeyboardLayout> layout = DescribeWindowsKeyboard(windows, "00000409", error);
  ASSERT_TRUE(layout) << error;
  const KeyMapTable table = KeyTableForLayout(*layout);
  const struct {
    char character;
    int modifier;
    int usage;
  } cases[] = {
      {'a', 0, 0x04}, {'A', 1, 0x04}, {'z', 0, 0x1D},  {'1', 0, 0x1E},
      {'!', 1, 0x1E}, {' ', 0, 0x2C}, {'\r', 0, 0x28},
  };
  for (const auto& c : cases) {
    const auto code = static_cast<unsigned char>(c.character);
    EXPECT_EQ(table[2 * code], c.modifier) << "code " << int{code};
    EXPECT_EQ(table[2 * code + 1], c.usage) << "code " << int{code};
  }
  EXPECT_EQ(windows.LoadedLayouts(), before);
}

TEST(WindowsKeyboardsOnWindows, OtherLayoutsAndTheActiveOneLeaveTheSessionAsItWas) {
  SystemKeyboardCalls windows;
  const std::vector<WindowsLayoutHandle> before = windows.LoadedLayouts();
  EXPECT_FALSE(before.empty());
  for (const char* identifier : {"00000407", "0000040C", "00010409", "0000041F", "DEADBEEF"}) {
    std::string error;
    const std::optional<KeyboardLayout> layout =
        DescribeWindowsKeyboard(windows, identifier, error);
    std::cout << identifier << ": "
              << (layout ? std::to_string(layout->keys.size()) + " keys" : error) << "\n";
    EXPECT_EQ(windows.LoadedLayouts(), before) << identifier;
  }
  std::string error;
  EXPECT_FALSE(DescribeWindowsKeyboard(windows, "German", error));

  const std::optional<std::string> active = ActiveWindowsLayoutIdentifier(windows, error);
  ASSERT_TRUE(active) << error;
  EXPECT_TRUE(IsWindowsLayoutIdentifier(*active)) << *active;
  std::cout << "active layout: " << *active << "\n";
  EXPECT_TRUE(DescribeActiveWindowsKeyboard(windows, error)) << error;
}

}  // namespace
}  // namespace krv
