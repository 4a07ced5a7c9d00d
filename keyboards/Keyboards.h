// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "keyboards/KeyboardLayout.h"

namespace krv {

// A keyboard layout of this system, what it is called and where it was found, in the operator's
// words.
struct FoundKeyboard {
  std::string keyboard;  // "fr", "ch(fr)", "0000040C", or the X server's name for it, "French"
  std::string source;
  KeyboardLayout layout;
};

// How looking for a keyboard ended when it found none.
enum class KeyboardMissing {
  UnknownName,  // the name is none, or the system has no such keyboard
  Unavailable,  // the system's keyboard data cannot be read, or it names no keyboard
};

// The keyboard of that name: on Linux an xkb layout with its variant in brackets ("ch(fr)"), read
// from the system's keyboard data; on Windows a layout identifier ("0000040C").
std::optional<FoundKeyboard> FindNamedKeyboard(std::string_view name, std::string& error,
                                               KeyboardMissing& missing);

// The keyboard this computer types with: on Linux the X server's keymap, the system's X11 layout
// or /etc/default/keyboard (see ThisKeyboard.h); on Windows the layout active for this program.
std::optional<FoundKeyboard> FindThisComputersKeyboard(std::string& error);

// How the operator names a keyboard on this system, for messages.
extern const std::string_view kKeyboardNamesHelp;

// This computer's keyboard made into a layout file in `folder`, named after the keyboard
// ("keyboard-french.key"), replacing one made before. Where it went and what it is, or nullopt
// with `error` saying what failed.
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

}  // namespace krv
