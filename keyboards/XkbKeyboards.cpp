// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/XkbKeyboards.h"

#include <dlfcn.h>
#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace krv {
namespace {

// libxkbcommon's own values, kept here so that this file needs no header of the library.
constexpr int kContextNoEnvironmentNames = 1 << 1;
constexpr int kLogLevelCritical = 10;
constexpr int kKeyDown = 1;
constexpr unsigned kEvdevOffset = 8;  // xkb key codes are evdev's plus 8

struct RuleNames {
  const char* rules;
  const char* model;
  const char* layout;
  const char* variant;
  const char* options;
};

// The dead keys a reader can use: each followed by a blank gives its accent as a character.
constexpr std::pair<std::uint32_t, char32_t> kDeadKeys[] = {
    {0xFE50, U'`'},   // dead_grave
    {0xFE51, U'\''},  // dead_acute
    {0xFE52, U'^'},   // dead_circumflex
    {0xFE53, U'~'},   // dead_tilde
    {0xFE57, U'"'},   // dead_diaeresis
};

// Linux key code and HID usage of each key that can type a character. Both 0x31 and 0x32 (the
// ISO key left of Enter) arrive as KEY_BACKSLASH; 0x31 is the one every keyboard reports for it.
constexpr std::pair<unsigned, std::uint8_t> kKeyUsages[] = {
    {KEY_A, 0x04},          {KEY_B, 0x05},          {KEY_C, 0x06},         {KEY_D, 0x07},
    {KEY_E, 0x08},          {KEY_F, 0x09},          {KEY_G, 0x0A},         {KEY_H, 0x0B},
    {KEY_I, 0x0C},          {KEY_J, 0x0D},          {KEY_K, 0x0E},         {KEY_L, 0x0F},
    {KEY_M, 0x10},          {KEY_N, 0x11},          {KEY_O, 0x12},         {KEY_P, 0x13},
    {KEY_Q, 0x14},          {KEY_R, 0x15},          {KEY_S, 0x16},         {KEY_T, 0x17},
    {KEY_U, 0x18},          {KEY_V, 0x19},          {KEY_W, 0x1A},         {KEY_X, 0x1B},
    {KEY_Y, 0x1C},          {KEY_Z, 0x1D},          {KEY_1, 0x1E},         {KEY_2, 0x1F},
    {KEY_3, 0x20},          {KEY_4, 0x21},          {KEY_5, 0x22},         {KEY_6, 0x23},
    {KEY_7, 0x24},          {KEY_8, 0x25},          {KEY_9, 0x26},         {KEY_0, 0x27},
    {KEY_ENTER, 0x28},      {KEY_SPACE, 0x2C},      {KEY_MINUS, 0x2D},     {KEY_EQUAL, 0x2E},
    {KEY_LEFTBRACE, 0x2F},  {KEY_RIGHTBRACE, 0x30}, {KEY_BACKSLASH, 0x31}, {KEY_SEMICOLON, 0x33},
    {KEY_APOSTROPHE, 0x34}, {KEY_GRAVE, 0x35},      {KEY_COMMA, 0x36},     {KEY_DOT, 0x37},
    {KEY_SLASH, 0x38},      {KEY_102ND, 0x64},      {KEY_RO, 0x87},        {KEY_YEN, 0x89},
};

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool IsName(std::string_view text) {
  if (text.empty())
    return false;
  for (const char c : text) {
    if (!IsNameCharacter(c))
      return false;
  }
  return true;
}

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

KeyOutput OutputOf(const XkbLibrary& xkb, std::uint32_t keysym) {
  for (const auto& [dead, character] : kDeadKeys) {
    if (keysym == dead)
      return {character, true};
  }
  return {static_cast<char32_t>(xkb.keysymToUtf32(keysym)), false};
}

}  // namespace

std::optional<XkbLibrary> LoadXkbLibrary(std::string& error) {
  // Loaded once and kept: a keymap is made many times in one run, and unloading gains nothing.
  static void* const library = ::dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    error = std::string("the system's keyboard library libxkbcommon.so.0 cannot be loaded (") +
            (why ? why : "not found") + "); install the package libxkbcommon0";
    return std::nullopt;
  }
  XkbLibrary xkb;
  if (!Resolve(library, "xkb_context_new", xkb.contextNew) ||
      !Resolve(library, "xkb_context_unref", xkb.contextUnref) ||
      !Resolve(library, "xkb_context_set_log_level", xkb.contextSetLogLevel) ||
      !Resolve(library, "xkb_keymap_new_from_names", xkb.keymapNewFromNames) ||
      !Resolve(library, "xkb_keymap_unref", xkb.keymapUnref) ||
      !Resolve(library, "xkb_state_new", xkb.stateNew) ||
      !Resolve(library, "xkb_state_unref", xkb.stateUnref) ||
      !Resolve(library, "xkb_state_update_key", xkb.stateUpdateKey) ||
      !Resolve(library, "xkb_state_key_get_one_sym", xkb.stateKeyGetOneSym) ||
      !Resolve(library, "xkb_keysym_to_utf32", xkb.keysymToUtf32) ||
      !Resolve(library, "xkb_keymap_layout_get_name", xkb.keymapLayoutGetName)) {
    error = "the system's keyboard library libxkbcommon.so.0 lacks a function this program needs";
    return std::nullopt;
  }
  return xkb;
}

std::optional<XkbKeyboardName> ParseXkbKeyboardName(std::string_view text) {
  XkbKeyboardName name;
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) {
    name.layout = text;
  } else {
    if (!text.ends_with(')'))
      return std::nullopt;
    name.layout = text.substr(0, open);
    name.variant = text.substr(open + 1, text.size() - open - 2);
    if (!IsName(name.variant))
      return std::nullopt;
  }
  if (!IsName(name.layout))
    return std::nullopt;
  return name;
}

std::uint8_t UsageOfEvdevKey(unsigned evdevCode) {
  for (const auto& [code, usage] : kKeyUsages) {
    if (code == evdevCode)
      return usage;
  }
  return 0;
}

std::optional<KeyboardLayout> DescribeXkbKeyboard(const XkbLibrary& xkb,
                                                  const XkbKeyboardName& name, std::string& error) {
  // Only the name asked for counts, never XKB_DEFAULT_LAYOUT and the like from the environment.
  xkb_context* context = xkb.contextNew(kContextNoEnvironmentNames);
  if (!context) {
    error = "the keyboard library could not start";
    return std::nullopt;
  }
  // A layout the data lacks is told to the operator in this program's words, not the library's.
  xkb.contextSetLogLevel(context, kLogLevelCritical);
  const RuleNames names{"evdev", "pc105", name.layout.c_str(), name.variant.c_str(), ""};
  xkb_keymap* keymap =
      xkb.keymapNewFromNames(context, reinterpret_cast<const xkb_rule_names*>(&names), 0);
  if (!keymap) {
    xkb.contextUnref(context);
    error = "the system's keyboard data has no keyboard \"" + name.Text() + "\"";
    return std::nullopt;
  }
  KeyboardLayout layout = DescribeXkbKeymap(xkb, keymap);
  xkb.keymapUnref(keymap);
  xkb.contextUnref(context);
  return layout;
}

KeyboardLayout DescribeXkbKeymap(const XkbLibrary& xkb, xkb_keymap* keymap) {
  KeyboardLayout layout;
  for (const auto& [code, usage] : kKeyUsages) layout.keys.push_back({usage, {}});
  const std::array<std::array<unsigned, 2>, kShiftStates> held = {{
      {0, 0},
      {KEY_LEFTSHIFT, 0},
      {KEY_RIGHTALT, 0},
      {KEY_RIGHTALT, KEY_LEFTSHIFT},
  }};
  for (std::size_t s = 0; s < kShiftStates; ++s) {
    xkb_state* state = xkb.stateNew(keymap);
    for (const unsigned modifier : held[s]) {
      if (modifier)
        xkb.stateUpdateKey(state, modifier + kEvdevOffset, kKeyDown);
    }
    for (std::size_t k = 0; k < layout.keys.size(); ++k) {
      const std::uint32_t keysym = xkb.stateKeyGetOneSym(state, kKeyUsages[k].first + kEvdevOffset);
      layout.keys[k].outputs[s] = OutputOf(xkb, keysym);
    }
    xkb.stateUnref(state);
  }
  return layout;
}

}  // namespace krv
