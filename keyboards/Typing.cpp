// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/Typing.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "notation/CodePage.h"

namespace krv {
namespace {

// HID modifier bits.
constexpr std::uint8_t kHidLeftShift = 0x02;
constexpr std::uint8_t kHidRightShift = 0x20;
constexpr std::uint8_t kHidRightAlt = 0x40;
// Ctrl, left Alt and the Windows keys turn a key into a shortcut.
constexpr std::uint8_t kHidShortcutModifiers = 0x01 | 0x04 | 0x08 | 0x10 | 0x80;

constexpr std::uint8_t kUsageTab = 0x2B;
constexpr std::uint8_t kUsageSpace = 0x2C;

constexpr std::uint8_t kReaderDeadKey = 16;

// The key an entry makes the reader press, the modifiers it holds, and whether the space bar
// follows.
struct SentKey {
  std::uint8_t usage = 0;
  ShiftState state = ShiftState::Plain;
  bool dead = false;
};

// A table entry as the reader reads it.
struct TableEntry {
  enum class Kind { NoKey, UnknownModifier, Key };
  Kind kind = Kind::NoKey;
  std::uint8_t modifier = 0;
  SentKey key;
};

TableEntry EntryFor(char32_t character, const KeyMapTable& table) {
  if (character >= kKeyLayoutLines)
    return {};
  const std::uint8_t modifier = table[2 * character];
  const std::uint8_t usage = table[2 * character + 1];
  if (usage == 0)
    return {};
  const bool dead = (modifier & 0xF0) == kReaderDeadKey;
  for (std::size_t s = 0; s < kShiftStates; ++s) {
    const auto state = static_cast<ShiftState>(s);
    if (ReaderModifier(state, dead) == modifier)
      return {TableEntry::Kind::Key, modifier, {usage, state, dead}};
  }
  return {TableEntry::Kind::UnknownModifier, modifier, {}};
}

bool HasShift(ShiftState state) {
  return state == ShiftState::Shift || state == ShiftState::AltGrShift;
}
bool HasAltGr(ShiftState state) {
  return state == ShiftState::AltGr || state == ShiftState::AltGrShift;
}

void AppendPresses(const SentKey& key, std::vector<KeyPress>& presses) {
  std::uint8_t modifiers = 0;
  if (HasShift(key.state))
    modifiers |= kHidLeftShift;
  if (HasAltGr(key.state))
    modifiers |= kHidRightAlt;
  presses.push_back({modifiers, key.usage});
  if (key.dead)
    presses.push_back({0, kUsageSpace});
}

// The upper case of a lower-case letter of the scripts keyboards type (Latin, Greek, Cyrillic);
// 0 for anything else. Caps Lock and the names of letter keys need no more.
char32_t UpperCaseOf(char32_t c) {
  if (c >= U'a' && c <= U'z')
    return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
    return c - 0x20;
  if (c == 0xFF)
    return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Turkish dotted and dotless i, kra, n preceded by apostrophe and long s pair with no other
    // letter of this block.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
      return 0;
    const bool upperIsOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool lower = upperIsOdd ? c % 2 == 0 : c % 2 == 1;
    return lower ? c - 1 : 0;
  }
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)  // final sigma has no key of its own in upper case
    return c - 0x20;
  if (c == 0x3AC)
    return 0x386;
  if (c >= 0x3AD && c <= 0x3AF)
    return c - 0x25;
  if (c == 0x3CC)
    return 0x38C;
  if (c == 0x3CD || c == 0x3CE)
    return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F)
    return c - 0x20;
  if (c >= 0x450 && c <= 0x45F)
    return c - 0x50;
  if (c == 0x491)
    return 0x490;
  return 0;
}

bool IsCasePair(char32_t lower, char32_t upper) {
  // The Turkish keyboard pairs i with İ and ı with I.
  if ((lower == U'i' && upper == 0x130) || (lower == 0x131 && upper == U'I'))
    return true;
  const char32_t expectedUpper = UpperCaseOf(lower);
  return expectedUpper != 0 && expectedUpper == upper;
}

const KeyboardKey* FindKey(std::uint8_t usage, const KeyboardLayout& layout) {
  const auto key = std::find_if(layout.keys.begin(), layout.keys.end(),
                                [usage](const KeyboardKey& k) { return k.usage == usage; });
  return key == layout.keys.end() ? nullptr : &*key;
}

// A letter key: Caps Lock swaps its plain and Shift states, and its cap shows the upper case.
bool IsLetterKey(const KeyboardKey& key) {
  const KeyOutput& plain = key.outputs[static_cast<std::size_t>(ShiftState::Plain)];
  const KeyOutput& shifted = key.outputs[static_cast<std::size_t>(ShiftState::Shift)];
  return !plain.dead && !shifted.dead && IsCasePair(plain.character, shifted.character);
}

// What a key gives in a shift state. Enter, Tab and the space bar type the same everywhere, so a
// description that leaves them out still types them.
KeyOutput OutputOf(std::uint8_t usage, ShiftState state, const KeyboardLayout& layout,
                   bool capsLock) {
  KeyOutput output;
  if (const KeyboardKey* key = FindKey(usage, layout)) {
    if (capsLock && !HasAltGr(state) && IsLetterKey(*key))
      state = state == ShiftState::Plain ? ShiftState::Shift : ShiftState::Plain;
    output = key->outputs[static_cast<std::size_t>(state)];
  }
  if (output.character == 0) {
    if (usage == kUsageEnter)
      return {U'\r', false};
    if (usage == kUsageTab)
      return {U'\t', false};
    if (usage == kUsageSpace)
      return {U' ', false};
  }
  return output;
}

// Characters a name cannot show as themselves: blanks and control characters the operator could
// not tell apart, line breaks, and what is no character at all.
bool NeedsToken(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

}  // namespace

std::vector<KeyPress> KeyPressesFor(std::u32string_view text, const KeyMapTable& table) {
  std::vector<KeyPress> presses;
  for (const char32_t c : text) {
    const TableEntry entry = EntryFor(c, table);
    if (entry.kind == TableEntry::Kind::Key)
      AppendPresses(entry.key, presses);
  }
  return presses;
}

std::u32string TypeOnKeyboard(std::span<const KeyPress> presses, const KeyboardLayout& layout,
                              TypingConditions conditions) {
  std::u32string typed;
  std::optional<char32_t> accent;  // a dead key waiting for the next key
  for (const KeyPress& press : presses) {
    if (press.usage == 0)
      continue;
    const bool shortcut = (press.modifiers & kHidShortcutModifiers) != 0;
    if (accent) {
      const char32_t waiting = *accent;
      accent.reset();
      if (press.usage == kUsageSpace && !shortcut) {
        if (waiting != 0)
          typed += waiting;
        continue;
      }
    }
    if (shortcut)
      continue;
    const bool shift = (press.modifiers & (kHidLeftShift | kHidRightShift)) != 0;
    const bool altGr = conditions.altGrArrives && (press.modifiers & kHidRightAlt) != 0;
    const ShiftState state = altGr ? (shift ? ShiftState::AltGrShift : ShiftState::AltGr)
                                   : (shift ? ShiftState::Shift : ShiftState::Plain);
    const KeyOutput output = OutputOf(press.usage, state, layout, conditions.capsLock);
    if (output.dead)
      accent = output.character;
    else if (output.character != 0)
      typed += output.character;
  }
  return typed;
}

std::string KeyName(std::uint8_t usage, const KeyboardLayout& layout) {
  const KeyOutput plain = OutputOf(usage, ShiftState::Plain, layout, false);
  const char32_t c = plain.character;
  if (usage == kUsageSpace || (c == U' ' && !plain.dead))
    return "Space";
  if (usage == kUsageEnter || (c == U'\r' && !plain.dead))
    return "Enter";
  if (usage == kUsageTab || (c == U'\t' && !plain.dead))
    return "Tab";
  if (c == 0 || NeedsToken(c)) {
    char name[16];
    std::snprintf(name, sizeof name, "key 0x%02X", static_cast<unsigned>(usage));
    return name;
  }
  const KeyboardKey* key = FindKey(usage, layout);
  if (key && IsLetterKey(*key))
    return codepage::EncodeUtf8(
        std::u32string(1, key->outputs[static_cast<std::size_t>(ShiftState::Shift)].character));
  return codepage::EncodeUtf8(std::u32string_view(&c, 1));
}

}  // namespace krv
