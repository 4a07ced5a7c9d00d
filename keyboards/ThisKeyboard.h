// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "keyboards/Keyboards.h"
#include "keyboards/XkbKeyboards.h"

namespace krv {

// Linux: the keymap the X server types with when DISPLAY is set (its first layout, whichever way
// it was set, setxkbmap included), else the system's X11 layout as localectl gives it
// (org.freedesktop.locale1), else /etc/default/keyboard. Of several layouts the first counts, as
// it is the one in use at start. nullopt with `error` saying where it looked when none gives one.
std::optional<FoundKeyboard> XServerOrSystemKeyboard(const XkbLibrary& xkb, std::string& error);

// The parts, for tests: the first layout and its variant in each source's form.
// `localectl status`: the lines "X11 Layout: de,us" and "X11 Variant: nodeadkeys".
std::optional<XkbKeyboardName> KeyboardOfLocalectlStatus(std::string_view text);
// /etc/default/keyboard: XKBLAYOUT="de" and XKBVARIANT="", as a shell reads them.
std::optional<XkbKeyboardName> KeyboardOfDefaultKeyboardFile(std::string_view text);

}  // namespace krv
