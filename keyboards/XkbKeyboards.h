// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "keyboards/KeyboardLayout.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_rule_names;

namespace krv {

// The calls of libxkbcommon this program makes, so that a program may link the library or load it
// when it is first needed: krvctl is linked statically, and no static libxkbcommon exists.
struct XkbLibrary {
  xkb_context* (*contextNew)(int flags) = nullptr;
  void (*contextUnref)(xkb_context*) = nullptr;
  void (*contextSetLogLevel)(xkb_context*, int level) = nullptr;
  xkb_keymap* (*keymapNewFromNames)(xkb_context*, const xkb_rule_names*, int flags) = nullptr;
  void (*keymapUnref)(xkb_keymap*) = nullptr;
  xkb_state* (*stateNew)(xkb_keymap*) = nullptr;
  void (*stateUnref)(xkb_state*) = nullptr;
  int (*stateUpdateKey)(xkb_state*, std::uint32_t key, int direction) = nullptr;
  std::uint32_t (*stateKeyGetOneSym)(xkb_state*, std::uint32_t key) = nullptr;
  std::uint32_t (*keysymToUtf32)(std::uint32_t keysym) = nullptr;
  const char* (*keymapLayoutGetName)(xkb_keymap*, std::uint32_t layout) = nullptr;
};

// The library loaded from the system (libxkbcommon.so.0); nullopt with `error` saying why when it
// cannot be.
std::optional<XkbLibrary> LoadXkbLibrary(std::string& error);

// A keyboard as the system's keyboard data names it: an xkb layout and its variant, written
// "fr" or "ch(fr)".
struct XkbKeyboardName {
  std::string layout;
  std::string variant;
  std::string Text() const { return variant.empty() ? layout : layout + "(" + variant + ")"; }
};
// nullopt for a text that is no such name. Only letters, digits, "_" and "-" make a layout or a
// variant, so that a name can never reach outside the keyboard data's folders.
std::optional<XkbKeyboardName> ParseXkbKeyboardName(std::string_view text);

// What each key of the main block types with the layout, on a 105-key PC keyboard as the evdev
// rules describe it: the four shift states are those of Shift and of the right Alt key (AltGr
// where the layout makes it one). nullopt, with `error` saying why, for a layout the keyboard
// data does not have.
std::optional<KeyboardLayout> DescribeXkbKeyboard(const XkbLibrary& xkb,
                                                  const XkbKeyboardName& name, std::string& error);

// The same for a keymap made elsewhere (an X server's): its first layout.
KeyboardLayout DescribeXkbKeymap(const XkbLibrary& xkb, xkb_keymap* keymap);

// The HID keyboard usage of a key by its Linux (evdev) key code: the inverse of the kernel's HID
// keyboard map, for the keys that type characters. 0 for any other key.
std::uint8_t UsageOfEvdevKey(unsigned evdevCode);

}  // namespace krv
