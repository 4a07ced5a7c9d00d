// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/KeyboardLayout.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <vector>

namespace krv {
namespace {

// NumLock decides what a keypad key types, and the reader cannot know its state.
bool IsKeypad(std::uint8_t usage) {
  return (usage >= 0x53 && usage <= 0x63) || usage == 0x67 || usage == 0x85 || usage == 0x86 ||
         (usage >= 0xB0 && usage <= 0xDD);
}

int ModifierCount(ShiftState state) {
  switch (state) {
    case ShiftState::Plain:
      return 0;
    case ShiftState::Shift:
    case ShiftState::AltGr:
      return 1;
    case ShiftState::AltGrShift:
      break;
  }
  return 2;
}

// A key and shift state that types a character.
struct Candidate {
  std::uint8_t usage = 0;
  ShiftState state = ShiftState::Plain;
  bool dead = false;
  bool NeedsNoAltGr() const {
    return !dead && (state == ShiftState::Plain || state == ShiftState::Shift);
  }
};

// The key beside left Shift is the last choice where another key types the character without
// AltGr: descriptions of keyboards without that key repeat other keys' characters there (a US one
// has "<" and "\"), which Windows types differently. Where AltGr or a dead key is the only other
// way, the keyboard has that key as its own (a French "<").
bool BesideLeftShiftLoses(const Candidate& candidate, const std::vector<Candidate>& all) {
  if (candidate.usage != kUsageBesideLeftShift)
    return false;
  for (const Candidate& other : all) {
    if (other.usage != kUsageBesideLeftShift && other.NeedsNoAltGr())
      return true;
  }
  return false;
}

}  // namespace

std::uint8_t ReaderModifier(ShiftState state, bool dead) {
  static constexpr std::uint8_t kModifiers[kShiftStates] = {0, 1, 6, 7};
  return static_cast<std::uint8_t>(kModifiers[static_cast<std::size_t>(state)] + (dead ? 16 : 0));
}

KeyMapTable KeyTableForLayout(const KeyboardLayout& layout) {
  std::array<std::vector<Candidate>, kKeyLayoutLines> candidates{};
  for (const KeyboardKey& key : layout.keys) {
    if (key.usage == 0 || IsKeypad(key.usage))
      continue;
    for (std::size_t s = 0; s < kShiftStates; ++s) {
      const KeyOutput& output = key.outputs[s];
      if (output.character >= 32 && output.character <= 126) {
        candidates[output.character].push_back(
            {key.usage, static_cast<ShiftState>(s), output.dead});
      }
    }
  }
  KeyMapTable table{};
  for (std::size_t code = 0; code < kKeyLayoutLines; ++code) {
    const std::vector<Candidate>& all = candidates[code];
    // Lower is better: a key that types it directly before a dead key, then the fewest
    // modifiers, Shift before AltGr, and the lowest usage so that the choice never depends on
    // the order of the description.
    const auto rank = [&all](const Candidate& c) {
      return std::tuple(BesideLeftShiftLoses(c, all), c.dead, ModifierCount(c.state),
                        static_cast<int>(c.state), c.usage);
    };
    const auto best = std::min_element(
        all.begin(), all.end(),
        [&rank](const Candidate& a, const Candidate& b) { return rank(a) < rank(b); });
    if (best != all.end()) {
      table[2 * code] = ReaderModifier(best->state, best->dead);
      table[2 * code + 1] = best->usage;
    }
  }
  table[2 * '\r'] = 0;
  table[2 * '\r' + 1] = kUsageEnter;
  return table;
}

KeyboardLayout LayoutTypedByTable(const KeyMapTable& table) {
  KeyboardLayout layout;
  for (std::size_t code = 32; code < 127; ++code) {
    const std::uint8_t modifier = table[2 * code];
    const std::uint8_t usage = table[2 * code + 1];
    const bool dead = (modifier & 16) != 0;
    std::size_t state = kShiftStates;
    for (std::size_t s = 0; s < kShiftStates; ++s) {
      if (ReaderModifier(static_cast<ShiftState>(s), dead) == modifier)
        state = s;
    }
    if (usage == 0 || state == kShiftStates)
      continue;
    auto key = std::find_if(layout.keys.begin(), layout.keys.end(),
                            [usage](const KeyboardKey& k) { return k.usage == usage; });
    if (key == layout.keys.end()) {
      layout.keys.push_back({usage, {}});
      key = std::prev(layout.keys.end());
    }
    // Two characters on one key and state: the first keeps it, as a keyboard gives only one.
    if (key->outputs[state].character == 0)
      key->outputs[state] = {static_cast<char32_t>(code), dead};
  }
  return layout;
}

}  // namespace krv
