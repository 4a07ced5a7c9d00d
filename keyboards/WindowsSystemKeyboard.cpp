// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "keyboards/WindowsKeyboards.h"

namespace krv {

// Answers questions about keyboard layouts by passing them to the Windows keyboard functions,
// converting layout handles on the way in and out. The methods touch no members, so releasing what
// LoadLayout returned is up to the caller, through UnloadLayout. ActiveLayout and ActiveLayoutName
// describe the calling thread's layout, while the key lookups use the layout they are given.
static_assert(sizeof(HKL) <= sizeof(WindowsLayoutHandle), "an HKL must fit a WindowsLayoutHandle");
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");
// Virtual key numbers pass to and from Windows unconverted, so the program's own constants must
// equal the SDK's.
static_assert(VK_SHIFT == kVirtualKeyShift && VK_CONTROL == kVirtualKeyControl &&
              VK_MENU == kVirtualKeyMenu && VK_SPACE == kVirtualKeySpace);

namespace {

HKL ToHkl(WindowsLayoutHandle layout) {
  return reinterpret_cast<HKL>(layout);
}

WindowsLayoutHandle ToHandle(HKL layout) {
  return reinterpret_cast<WindowsLayoutHandle>(layout);
}

}  // namespace

std::vector<WindowsLayoutHandle> SystemKeyboardCalls::LoadedLayouts() {
  // The list may grow between the two calls when the operator adds a layout: ask until it fits.
  std::vector<HKL> layouts;
  for (;;) {
    const int count = ::GetKeyboardLayoutList(0, nullptr);
    if (count <= 0)
      return {};
    // The spare slot tells a complete list from a cut one: with 2 layouts counted the buffer holds
    // 3, so a result of 2 is complete, while 3 fills it and the loop asks again.
    layouts.resize(static_cast<std::size_t>(count) + 1);
    const int got = ::GetKeyboardLayoutList(static_cast<int>(layouts.size()), layouts.data());
    if (got > 0 && static_cast<std::size_t>(got) < layouts.size()) {
      layouts.resize(static_cast<std::size_t>(got));
      break;
    }
  }
  std::vector<WindowsLayoutHandle> handles(layouts.size());
  std::transform(layouts.begin(), layouts.end(), handles.begin(), ToHandle);
  return handles;
}

WindowsLayoutHandle SystemKeyboardCalls::LoadLayout(const std::string& identifier) {
  // Widens char by char without decoding, which gives the right name only for ASCII.
  const std::wstring name(identifier.begin(), identifier.end());
  // Neither activated nor announced to the shell: the operator's taskbar must not show a layout
  // that is only being looked at.
  return ToHandle(::LoadKeyboardLayoutW(name.c_str(), KLF_NOTELLSHELL));
}

void SystemKeyboardCalls::UnloadLayout(WindowsLayoutHandle layout) {
  ::UnloadKeyboardLayout(ToHkl(layout));
}

WindowsLayoutHandle SystemKeyboardCalls::ActiveLayout() {
  return ToHandle(::GetKeyboardLayout(0));
}

std::string SystemKeyboardCalls::ActiveLayoutName() {
  wchar_t name[KL_NAMELENGTH] = {};
  if (!::GetKeyboardLayoutNameW(name))
    return {};
  std::string text;
  for (const wchar_t* c = name; *c != 0; ++c) {
    // An identifier is plain ASCII; anything else makes it none.
    if (*c > 0x7F)
      return {};
    text += static_cast<char>(*c);
  }
  return text;
}

unsigned SystemKeyboardCalls::VirtualKeyOfScanCode(unsigned scanCode, WindowsLayoutHandle layout) {
  // The EX mapping tells left from right modifiers, such as VK_LSHIFT from VK_RSHIFT; 0 means the
  // scan code has no key.
  return ::MapVirtualKeyExW(scanCode, MAPVK_VSC_TO_VK_EX, ToHkl(layout));
}

int SystemKeyboardCalls::ToUnicode(unsigned virtualKey, unsigned scanCode,
                                   const WindowsKeyStates& keys, std::span<char16_t> text,
                                   WindowsLayoutHandle layout) {
  // Zero-filled, so the units of `text` beyond those written end up 0; the extra unit keeps the
  // buffer non-empty for an empty span.
  std::vector<wchar_t> buffer(text.size() + 1, 0);
  // With flags of 0 the call may change the keyboard state Windows keeps: a dead key stays pending
  // and can combine with the next key translated.
  const int written = ::ToUnicodeEx(virtualKey, scanCode, keys.data(), buffer.data(),
                                    static_cast<int>(text.size()), 0, ToHkl(layout));
  std::transform(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(text.size()),
                 text.begin(), [](wchar_t unit) { return static_cast<char16_t>(unit); });
  // Negative for a dead key, 0 when the key types nothing, otherwise the number of units.
  return written;
}

}  // namespace krv
