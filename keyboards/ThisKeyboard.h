// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "keyboards/XkbKeyboards.h"

namespace krv {

// The keyboard layout this computer types with, and where it was found, in the operator's words.
struct FoundKeyboard {
  std::string keyboard;  // its name: "fr", "ch(fr)", or the X server's name for it, "French"
  std::string source;
  KeyboardLayout layout;
};

// Linux: the keymap the X server types with when DISPLAY is set (its first layout, whichever way
// it was set, setxkbmap included), else the system's X11 layout as localectl gives it
// (org.freedesktop.locale1), else /etc/default/keyboard. Of several layouts the first counts, as
// it is the one in use at start. nullopt with `error` saying where it looked when none gives one.
std::optional<FoundKeyboard> ThisComputersKeyboard(const XkbLibrary& xkb, std::string& error);

// This computer's keyboard made into a layout file in `folder`, named after the keyboard
// ("keyboard-french.key"), replacing one made before. Where it went and what it is, or nullopt
// with `error` saying what failed and what to do.
struct SavedKeyboardLayout {
  std::string path;
  FoundKeyboard keyboard;
  std::string untypable;  // the printable characters the keyboard cannot type, in code order
};
std::optional<SavedKeyboardLayout> SaveThisComputersLayout(const std::string& folder,
                                                           std::string& error);

// The file name for a keyboard's layout: "keyboard-" and the name in lower-case letters and
// digits, a "-" for every run of anything else.
std::string KeyboardLayoutFileName(std::string_view keyboard);

// The parts, for tests: the first layout and its variant in each source's form.
// `localectl status`: the lines "X11 Layout: de,us" and "X11 Variant: nodeadkeys".
std::optional<XkbKeyboardName> KeyboardOfLocalectlStatus(std::string_view text);
// /etc/default/keyboard: XKBLAYOUT="de" and XKBVARIANT="", as a shell reads them.
std::optional<XkbKeyboardName> KeyboardOfDefaultKeyboardFile(std::string_view text);

}  // namespace krv
