// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/Keyboards.h"

#include <cstdint>
#include <span>

#include "files/FileBytes.h"
#include "settings/KeyMapTable.h"

#ifdef _WIN32
#include "keyboards/WindowsKeyboards.h"
#else
#include "keyboards/ThisKeyboard.h"
#include "keyboards/XkbKeyboards.h"
#endif

namespace krv {

#ifdef _WIN32

// Looks up a keyboard layout, either by name or as the one in use, and turns the latter into a
// layout file. The platform is settled at compile time: both branches supply the same help text
// and the same two search functions, so what follows them is common to both. A search gives a
// whole FoundKeyboard or nullopt, with the failing step's message in `error`. Saving searches
// first, then builds the key table, the path and the list of untypable characters, and writes
// last, so a failed search leaves the disk untouched.
const std::string_view kKeyboardNamesHelp =
    "A keyboard is named by its Windows layout identifier, such as 0000040C for French; the "
    "layouts this computer has are under HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\"
    "Control\\Keyboard Layouts.";

// `missing` is written only on failure, so it means nothing after a success. Here every failure
// counts as UnknownName.
std::optional<FoundKeyboard> FindNamedKeyboard(std::string_view name, std::string& error,
                                               KeyboardMissing& missing) {
  SystemKeyboardCalls calls;
  std::optional<KeyboardLayout> layout = DescribeWindowsKeyboard(calls, name, error);
  if (!layout) {
    missing = KeyboardMissing::UnknownName;
    return std::nullopt;
  }
  // Hexadecimal digits are put in upper case, so "0000040c" and "0000040C" are reported as one
  // keyboard.
  std::string identifier(name);
  for (char& c : identifier) {
    if (c >= 'a' && c <= 'f')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return FoundKeyboard{identifier, "Windows' keyboard layouts", std::move(*layout)};
}

std::optional<FoundKeyboard> FindThisComputersKeyboard(std::string& error) {
  SystemKeyboardCalls calls;
  const std::optional<std::string> identifier = ActiveWindowsLayoutIdentifier(calls, error);
  if (!identifier)
    return std::nullopt;
  std::optional<KeyboardLayout> layout = DescribeActiveWindowsKeyboard(calls, error);
  if (!layout)
    return std::nullopt;
  return FoundKeyboard{*identifier, "the keyboard layout active for this program",
                       std::move(*layout)};
}

#else

const std::string_view kKeyboardNamesHelp =
    "`localectl list-x11-keymap-layouts` lists the keyboards, and `localectl "
    "list-x11-keymap-variants LAYOUT` a keyboard's variants.";

std::optional<FoundKeyboard> FindNamedKeyboard(std::string_view name, std::string& error,
                                               KeyboardMissing& missing) {
  // The name is parsed before the library is loaded, so a malformed one is reported as such even
  // where xkb is unavailable.
  const std::optional<XkbKeyboardName> parsed = ParseXkbKeyboardName(name);
  if (!parsed) {
    missing = KeyboardMissing::UnknownName;
    error = "\"" + std::string(name) +
            "\" is no keyboard name: a layout, and a variant in brackets, of letters, digits, "
            "\"_\" and \"-\" (fr, ch(fr), us(intl))";
    return std::nullopt;
  }
  const std::optional<XkbLibrary> xkb = LoadXkbLibrary(error);
  if (!xkb) {
    // The name was well formed here; it is the library that failed, which a different name would
    // not cure.
    missing = KeyboardMissing::Unavailable;
    return std::nullopt;
  }
  std::optional<KeyboardLayout> layout = DescribeXkbKeyboard(*xkb, *parsed, error);
  if (!layout) {
    missing = KeyboardMissing::UnknownName;
    return std::nullopt;
  }
  return FoundKeyboard{parsed->Text(), "the system's keyboard data", std::move(*layout)};
}

std::optional<FoundKeyboard> FindThisComputersKeyboard(std::string& error) {
  const std::optional<XkbLibrary> xkb = LoadXkbLibrary(error);
  if (!xkb)
    return std::nullopt;
  return XServerOrSystemKeyboard(*xkb, error);
}

#endif

// Other characters only set `gap`; the "-" is written when the next letter or digit comes, so none
// trails. "ch(fr)" gives "ch", a gap, "-fr" and a last gap that is dropped: "keyboard-ch-fr.key".
std::string KeyboardLayoutFileName(std::string_view keyboard) {
  std::string name = "keyboard-";
  bool gap = false;
  for (const char c : keyboard) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      if (gap && !name.ends_with('-'))
        name += '-';
      name += lower;
      gap = false;
    } else {
      gap = true;
    }
  }
  // Only a name without a single ASCII letter or digit still ends with the prefix's "-".
  if (name.ends_with('-'))
    name += "unnamed";
  return name + ".key";
}

std::optional<SavedKeyboardLayout> SaveThisComputersLayout(const std::string& folder,
                                                           std::string& error) {
  std::optional<FoundKeyboard> found = FindThisComputersKeyboard(error);
  if (!found)
    return std::nullopt;
  const KeyMapTable table = KeyTableForLayout(found->layout);
  // Braced initializers run from left to right: the path must be built from `found->keyboard`
  // before `found` is moved away.
  SavedKeyboardLayout saved{
      folder + "/" + KeyboardLayoutFileName(found->keyboard), std::move(*found), {}};
  for (char code = 32; code < 127; ++code) {
    // Each character has two bytes, the modifier and then the key, and key 0 means none. For "A"
    // (65) the key is at index 131.
    if (table[2 * static_cast<std::size_t>(code) + 1] == 0)
      saved.untypable += code;
  }
  const std::string text = KeyLayoutFileText(table);
  // The folders must exist before the file is written; if making them fails, no write is tried.
  if (!MakeFoldersFor(saved.path, error) ||
      !ReplaceFileBytes(saved.path,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        error)) {
    error = "the layout file " + saved.path + " cannot be written: " + error;
    return std::nullopt;
  }
  return saved;
}

}  // namespace krv
