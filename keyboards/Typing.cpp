// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/Typing.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "notation/CodePage.h"
#include "notation/FieldEditing.h"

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

std::u32string Typed(const SentKey& key, const KeyboardLayout& layout,
                     TypingConditions conditions = {}) {
  std::vector<KeyPress> presses;
  AppendPresses(key, presses);
  return TypeOnKeyboard(presses, layout, conditions);
}

// Characters a message cannot show as themselves: blanks and control characters the operator
// could not tell apart, line breaks that would end its line, and what is no character at all.
bool NeedsToken(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

std::string Narrow(std::u16string_view ascii) {
  std::string text;
  for (const char16_t unit : ascii) text += static_cast<char>(unit);
  return text;
}

// A character as the window shows it, so that the operator can find it in the setting boxes.
std::string Shown(char32_t c) {
  if (!NeedsToken(c))
    return codepage::EncodeUtf8(std::u32string_view(&c, 1));
  if (c == U'\r' || c == U' ')
    return Narrow(*KeyNotationToken(static_cast<int>(c)));
  if (c <= 0x9F)
    return Narrow(HexToken(static_cast<int>(c)));
  char token[16];
  std::snprintf(token, sizeof token, "<U+%04X>", static_cast<unsigned>(c));
  return token;
}

std::string Quoted(char32_t c) {
  return "'" + Shown(c) + "'";
}

std::string Quoted(std::u32string_view text) {
  return "'" + ShownCharacters(text) + "'";
}

std::string Described(const SentKey& key, const KeyboardLayout& layout) {
  static constexpr const char* kPrefixes[kShiftStates] = {"", "Shift+", "AltGr+", "Shift+AltGr+"};
  return kPrefixes[static_cast<std::size_t>(key.state)] + KeyName(key.usage, layout) +
         (key.dead ? " then Space" : "");
}

// An entry the reader types as a plain key where this keyboard's key is dead: it waits for the
// next key, and the character itself never comes.
bool IsUnannouncedDeadKey(const TableEntry& entry, const KeyboardLayout& layout) {
  return entry.kind == TableEntry::Kind::Key && !entry.key.dead &&
         OutputOf(entry.key.usage, entry.key.state, layout, false).dead;
}

class Explainer {
 public:
  Explainer(std::u32string_view expected, const KeyMapTable& table, const KeyboardLayout& layout)
      : expected_(expected), table_(table), layout_(layout) {}

  // The expected character at `position` came as `arrived`, or not at all (0).
  std::string NotAsExpected(std::size_t position, char32_t arrived) const {
    const char32_t character = expected_[position];
    const std::string subject = Quoted(character);
    const TableEntry entry = EntryFor(character, table_);
    if (entry.kind == TableEntry::Kind::NoKey)
      return subject + " has no key in the table sent: the reader cannot type it";
    if (entry.kind == TableEntry::Kind::UnknownModifier) {
      return subject + " has the modifier " + std::to_string(entry.modifier) +
             " in the table sent, none of 0, 1, 6, 7 and 16 more for a dead key: what the reader "
             "types for it is its own";
    }
    if (IsUnannouncedDeadKey(entry, layout_))
      return subject +
             " is a dead key on this keyboard: the reader was not told to follow it with "
             "Space";
    const std::string sent = subject + " was sent as " + Described(entry.key, layout_);
    const std::u32string arrivedText = arrived == 0 ? U"" : std::u32string(1, arrived);
    const std::string arrivedShown = arrived == 0 ? "nothing" : Quoted(arrived);
    const std::u32string typed = Typed(entry.key, layout_);
    if (HasAltGr(entry.key.state)) {
      const std::u32string withoutAltGr = Typed(entry.key, layout_, {.altGrArrives = false});
      if (withoutAltGr != typed && withoutAltGr == arrivedText)
        return sent + "; this computer typed " + arrivedShown + ": AltGr did not arrive as AltGr";
    }
    const std::u32string itself(1, character);
    if (arrived != 0 && typed == itself &&
        Typed(entry.key, layout_, {.capsLock = true}) == arrivedText)
      return subject + " arrived as " + arrivedShown +
             ": letters arrive in the wrong case: Caps Lock is on";
    if (typed != itself) {
      return sent + "; this keyboard types " + (typed.empty() ? "nothing" : Quoted(typed)) +
             " there: the table was made for another keyboard";
    }
    // The table is right for this keyboard; a dead key just before may have swallowed it.
    if (position > 0 && IsUnannouncedDeadKey(EntryFor(expected_[position - 1], table_), layout_)) {
      return subject + (arrived == 0 ? " did not arrive" : " arrived as " + arrivedShown) +
             " after " + Quoted(expected_[position - 1]) +
             ", a dead key on this keyboard that the reader was not told to follow with Space";
    }
    if (arrived == 0)
      return subject + " did not arrive";
    return sent + ", which types " + subject + " here, but " + arrivedShown + " arrived";
  }

  // `arrived` came before the expected character at `position`; `afterKept` when it came right
  // after what arrived for the one before.
  std::string Extra(std::size_t position, char32_t arrived, bool afterKept) const {
    if (afterKept && position > 0) {
      const char32_t before = expected_[position - 1];
      const TableEntry entry = EntryFor(before, table_);
      if (entry.kind == TableEntry::Kind::Key && entry.key.dead) {
        const std::u32string typed = Typed(entry.key, layout_);
        if (typed.size() > 1 && typed.back() == arrived) {
          return Quoted(arrived) + " arrived after " + Quoted(before) + ", which was sent as " +
                 Described(entry.key, layout_) +
                 ": that key is not a dead key on this keyboard, so the Space came out as well";
        }
      }
    }
    return Quoted(arrived) + " arrived where nothing was expected";
  }

 private:
  std::u32string_view expected_;
  const KeyMapTable& table_;
  const KeyboardLayout& layout_;
};

enum class Step : std::uint8_t { Keep, Change, Missing, Extra };

// The fewest changes, missing and extra characters that make `arrived` of `expected`, and among
// those the alignment that changes the fewest (keeps the most). Ties go to a change, then to a
// missing character, counted from the end.
void AppendMinimalAlignment(std::u32string_view expected, std::u32string_view arrived,
                            std::vector<Step>& steps) {
  struct Cost {
    std::uint32_t edits = 0;
    std::uint32_t changes = 0;
    auto operator<=>(const Cost&) const = default;
  };
  const std::size_t rows = expected.size() + 1;
  const std::size_t columns = arrived.size() + 1;
  std::vector<Step> best(rows * columns, Step::Keep);
  std::vector<Cost> previous(columns);
  std::vector<Cost> current(columns);
  for (std::size_t j = 1; j < columns; ++j) {
    previous[j] = {static_cast<std::uint32_t>(j), 0};
    best[j] = Step::Extra;
  }
  for (std::size_t i = 1; i < rows; ++i) {
    current[0] = {static_cast<std::uint32_t>(i), 0};
    best[i * columns] = Step::Missing;
    for (std::size_t j = 1; j < columns; ++j) {
      const bool same = expected[i - 1] == arrived[j - 1];
      Cost cost = previous[j - 1];
      Step step = same ? Step::Keep : Step::Change;
      if (!same) {
        ++cost.edits;
        ++cost.changes;
      }
      const Cost missing{previous[j].edits + 1, previous[j].changes};
      if (missing < cost) {
        cost = missing;
        step = Step::Missing;
      }
      const Cost extra{current[j - 1].edits + 1, current[j - 1].changes};
      if (extra < cost) {
        cost = extra;
        step = Step::Extra;
      }
      current[j] = cost;
      best[i * columns + j] = step;
    }
    std::swap(previous, current);
  }
  const std::size_t first = steps.size();
  std::size_t i = expected.size();
  std::size_t j = arrived.size();
  while (i > 0 || j > 0) {
    const Step step = best[i * columns + j];
    steps.push_back(step);
    if (step != Step::Extra)
      --i;
    if (step != Step::Missing)
      --j;
  }
  std::reverse(steps.begin() + static_cast<std::ptrdiff_t>(first), steps.end());
}

void AppendPositionByPosition(std::u32string_view expected, std::u32string_view arrived,
                              std::vector<Step>& steps) {
  const std::size_t common = std::min(expected.size(), arrived.size());
  for (std::size_t k = 0; k < common; ++k)
    steps.push_back(expected[k] == arrived[k] ? Step::Keep : Step::Change);
  steps.insert(steps.end(), expected.size() - common, Step::Missing);
  steps.insert(steps.end(), arrived.size() - common, Step::Extra);
}

std::vector<Step> Align(std::u32string_view expected, std::u32string_view arrived) {
  // A swipe that went wrong is mostly right: what both start and end with is kept as it is, and
  // only what lies between needs aligning.
  const std::size_t prefix = static_cast<std::size_t>(
      std::mismatch(expected.begin(), expected.end(), arrived.begin(), arrived.end()).first -
      expected.begin());
  std::size_t suffix = 0;
  while (suffix < expected.size() - prefix && suffix < arrived.size() - prefix &&
         expected[expected.size() - 1 - suffix] == arrived[arrived.size() - 1 - suffix])
    ++suffix;
  const std::u32string_view expectedMiddle =
      expected.substr(prefix, expected.size() - prefix - suffix);
  const std::u32string_view arrivedMiddle =
      arrived.substr(prefix, arrived.size() - prefix - suffix);

  std::vector<Step> steps(prefix, Step::Keep);
  const std::size_t rows = expectedMiddle.size() + 1;
  const std::size_t columns = arrivedMiddle.size() + 1;
  if (expectedMiddle.empty() || arrivedMiddle.empty() || rows > kMaxAlignedCells / columns)
    AppendPositionByPosition(expectedMiddle, arrivedMiddle, steps);
  else
    AppendMinimalAlignment(expectedMiddle, arrivedMiddle, steps);
  steps.insert(steps.end(), suffix, Step::Keep);
  return steps;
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

std::vector<SwipeDifference> ExplainSwipe(std::u32string_view expected, std::u32string_view arrived,
                                          const KeyMapTable& table, const KeyboardLayout& layout) {
  const Explainer explainer(expected, table, layout);
  std::vector<SwipeDifference> differences;
  std::size_t i = 0;
  std::size_t j = 0;
  bool afterKept = false;
  for (const Step step : Align(expected, arrived)) {
    switch (step) {
      case Step::Keep:
        ++i, ++j;
        afterKept = true;
        break;
      case Step::Change:
        differences.push_back({i, expected[i], arrived[j], explainer.NotAsExpected(i, arrived[j])});
        ++i, ++j;
        afterKept = true;
        break;
      case Step::Missing:
        differences.push_back({i, expected[i], 0, explainer.NotAsExpected(i, 0)});
        ++i;
        afterKept = false;
        break;
      case Step::Extra:
        differences.push_back({i, 0, arrived[j], explainer.Extra(i, arrived[j], afterKept)});
        ++j;
        afterKept = false;
        break;
    }
  }
  return differences;
}

std::string ShownCharacters(std::u32string_view characters) {
  std::string shown;
  for (const char32_t c : characters) shown += Shown(c);
  return shown;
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
