// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/WindowsKeyboards.h"

#include <algorithm>
#include <utility>

namespace krv {
namespace {

// Set 1 scan code and HID usage of each key that can type a character. The ISO key left of Enter
// (0x32) sends the same scan code as the US backslash key (0x31); 0x31 is the one every keyboard
// reports for it.
constexpr std::pair<unsigned, std::uint8_t> kScanCodeUsages[] = {
    {0x1E, 0x04}, {0x30, 0x05}, {0x2E, 0x06}, {0x20, 0x07}, {0x12, 0x08}, {0x21, 0x09},
    {0x22, 0x0A}, {0x23, 0x0B}, {0x17, 0x0C}, {0x24, 0x0D}, {0x25, 0x0E}, {0x26, 0x0F},
    {0x32, 0x10}, {0x31, 0x11}, {0x18, 0x12}, {0x19, 0x13}, {0x10, 0x14}, {0x13, 0x15},
    {0x1F, 0x16}, {0x14, 0x17}, {0x16, 0x18}, {0x2F, 0x19}, {0x11, 0x1A}, {0x2D, 0x1B},
    {0x15, 0x1C}, {0x2C, 0x1D}, {0x02, 0x1E}, {0x03, 0x1F}, {0x04, 0x20}, {0x05, 0x21},
    {0x06, 0x22}, {0x07, 0x23}, {0x08, 0x24}, {0x09, 0x25}, {0x0A, 0x26}, {0x0B, 0x27},
    {0x1C, 0x28}, {0x39, 0x2C}, {0x0C, 0x2D}, {0x0D, 0x2E}, {0x1A, 0x2F}, {0x1B, 0x30},
    {0x2B, 0x31}, {0x27, 0x33}, {0x28, 0x34}, {0x29, 0x35}, {0x33, 0x36}, {0x34, 0x37},
    {0x35, 0x38}, {0x56, 0x64}, {0x73, 0x87}, {0x7D, 0x89},
};

constexpr unsigned kScanCodeSpace = 0x39;

// Room for what one key press may write: a ligature or a dead key's accent and the next key.
constexpr std::size_t kTextUnits = 8;

// A dead key that nothing followed would be left hanging in the thread's keyboard state and
// combine with the next key asked about. A blank ends it; one press is enough for every layout
// known, a few more cover a chain of dead keys, and the bound keeps a strange answer from
// looping for ever.
constexpr int kBlanksToEndDeadKey = 4;

WindowsKeyStates HeldFor(ShiftState state) {
  WindowsKeyStates keys{};
  if (state == ShiftState::Shift || state == ShiftState::AltGrShift)
    keys[kVirtualKeyShift] = kKeyHeld;
  // AltGr is what Windows reads as Ctrl+Alt, and only that pair reaches a layout's AltGr column.
  if (state == ShiftState::AltGr || state == ShiftState::AltGrShift) {
    keys[kVirtualKeyControl] = kKeyHeld;
    keys[kVirtualKeyMenu] = kKeyHeld;
  }
  return keys;
}

void EndDeadKey(WindowsKeyboardCalls& calls, WindowsLayoutHandle layout) {
  const WindowsKeyStates none{};
  std::array<char16_t, kTextUnits> text{};
  for (int i = 0; i < kBlanksToEndDeadKey; ++i) {
    if (calls.ToUnicode(kVirtualKeySpace, kScanCodeSpace, none, text, layout) >= 0)
      return;
  }
}

bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

KeyOutput OutputOf(WindowsKeyboardCalls& calls, unsigned virtualKey, unsigned scanCode,
                   ShiftState state, WindowsLayoutHandle layout) {
  std::array<char16_t, kTextUnits> text{};
  const int written = calls.ToUnicode(virtualKey, scanCode, HeldFor(state), text, layout);
  if (written < 0) {
    EndDeadKey(calls, layout);
    // The buffer holds the spacing accent: what the dead key followed by a blank gives.
    if (text[0] == 0 || IsSurrogate(text[0]))
      return {};
    return {text[0], true};
  }
  // Several units are a ligature or a character past the first plane: no single key press of
  // the reader gives a character of its table with them.
  if (written != 1 || IsSurrogate(text[0]))
    return {};
  return {text[0], false};
}

KeyboardLayout DescribeLayout(WindowsKeyboardCalls& calls, WindowsLayoutHandle layout) {
  // A dead key pressed on this thread before, and not yet followed, would change the first
  // answer.
  EndDeadKey(calls, layout);
  KeyboardLayout description;
  for (const auto& [scanCode, usage] : kScanCodeUsages) {
    KeyboardKey key{usage, {}};
    const unsigned virtualKey = calls.VirtualKeyOfScanCode(scanCode, layout);
    if (virtualKey != 0) {
      for (std::size_t s = 0; s < kShiftStates; ++s)
        key.outputs[s] = OutputOf(calls, virtualKey, scanCode, static_cast<ShiftState>(s), layout);
    }
    description.keys.push_back(key);
  }
  return description;
}

std::string InCapitals(std::string_view text) {
  std::string capitals(text);
  for (char& c : capitals) {
    if (c >= 'a' && c <= 'f')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return capitals;
}

unsigned LanguageOf(WindowsLayoutHandle layout) {
  return static_cast<unsigned>(layout & 0xFFFF);
}

unsigned LanguageOf(const std::string& identifier) {
  return static_cast<unsigned>(std::stoul(identifier.substr(4), nullptr, 16));
}

// A language's first layout ("00000407") has the handle of the language twice over; the handle
// of any other layout depends on the registry, and only loading it tells.
std::optional<WindowsLayoutHandle> HandleOfFirstLayout(const std::string& identifier) {
  if (identifier.compare(0, 4, "0000") != 0)
    return std::nullopt;
  const WindowsLayoutHandle language = LanguageOf(identifier);
  return language << 16 | language;
}

}  // namespace

bool IsWindowsLayoutIdentifier(std::string_view text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

std::uint8_t UsageOfScanCode(unsigned scanCode) {
  for (const auto& [code, usage] : kScanCodeUsages) {
    if (code == scanCode)
      return usage;
  }
  return 0;
}

std::optional<KeyboardLayout> DescribeWindowsKeyboard(WindowsKeyboardCalls& calls,
                                                      std::string_view identifier,
                                                      std::string& error) {
  if (!IsWindowsLayoutIdentifier(identifier)) {
    error = "\"" + std::string(identifier) +
            "\" is no Windows keyboard layout: a layout is named by 8 hexadecimal digits, "
            "such as 00000407 for German";
    return std::nullopt;
  }
  const std::string name = InCapitals(identifier);
  const std::string unknown = "this computer has no keyboard layout " + name;
  const std::vector<WindowsLayoutHandle> before = calls.LoadedLayouts();
  const auto loaded = [&before](WindowsLayoutHandle layout) {
    return std::find(before.begin(), before.end(), layout) != before.end();
  };
  // Loading a layout the operator already has would gain nothing; described as it is, it stays.
  const std::optional<WindowsLayoutHandle> known = HandleOfFirstLayout(name);
  if (known && loaded(*known))
    return DescribeLayout(calls, *known);

  const WindowsLayoutHandle layout = calls.LoadLayout(name);
  if (layout == 0) {
    error = unknown;
    return std::nullopt;
  }
  // Only a layout that was not there before is unloaded again: the session keeps exactly the
  // layouts the operator chose.
  const bool loadedHere = !loaded(layout);
  // For an identifier it does not know, Windows may hand back some layout it has rather than
  // fail; that one is not what was asked for.
  if (LanguageOf(layout) != LanguageOf(name)) {
    if (loadedHere)
      calls.UnloadLayout(layout);
    error = unknown;
    return std::nullopt;
  }
  KeyboardLayout description = DescribeLayout(calls, layout);
  if (loadedHere)
    calls.UnloadLayout(layout);
  return description;
}

std::optional<KeyboardLayout> DescribeActiveWindowsKeyboard(WindowsKeyboardCalls& calls,
                                                            std::string& error) {
  const WindowsLayoutHandle layout = calls.ActiveLayout();
  if (layout == 0) {
    error = "Windows did not tell which keyboard layout is in use";
    return std::nullopt;
  }
  return DescribeLayout(calls, layout);
}

std::optional<std::string> ActiveWindowsLayoutIdentifier(WindowsKeyboardCalls& calls,
                                                         std::string& error) {
  const std::string name = calls.ActiveLayoutName();
  if (!IsWindowsLayoutIdentifier(name)) {
    error = "Windows did not tell which keyboard layout is in use";
    return std::nullopt;
  }
  return InCapitals(name);
}

}  // namespace krv
