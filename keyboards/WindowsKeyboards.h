// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyboards/KeyboardLayout.h"

namespace krv {

// A keyboard layout handle (HKL) as a number, so that this header needs no <windows.h> and the
// description can be built from recorded answers on any host.
using WindowsLayoutHandle = std::uintptr_t;

// Windows' key-state array: entry k has its high bit set while virtual key k is held.
using WindowsKeyStates = std::array<std::uint8_t, 256>;

// Windows' numbers of the virtual keys the description holds or presses itself.
inline constexpr unsigned kVirtualKeyShift = 0x10;
inline constexpr unsigned kVirtualKeyControl = 0x11;
inline constexpr unsigned kVirtualKeyMenu = 0x12;  // Alt
inline constexpr unsigned kVirtualKeySpace = 0x20;
inline constexpr std::uint8_t kKeyHeld = 0x80;

// The calls of user32 that describing a keyboard makes, one virtual per call, so that what is
// made of their answers is written once and runs on Windows and, with recorded answers, in the
// tests of any host. No method throws.
class WindowsKeyboardCalls {
 public:
  virtual ~WindowsKeyboardCalls() = default;
  // GetKeyboardLayoutList: the layouts loaded for this session.
  virtual std::vector<WindowsLayoutHandle> LoadedLayouts() = 0;
  // LoadKeyboardLayoutW(identifier, KLF_NOTELLSHELL); 0 when it fails.
  virtual WindowsLayoutHandle LoadLayout(const std::string& identifier) = 0;
  // UnloadKeyboardLayout.
  virtual void UnloadLayout(WindowsLayoutHandle layout) = 0;
  // GetKeyboardLayout(0): the layout active for this thread; 0 when there is none.
  virtual WindowsLayoutHandle ActiveLayout() = 0;
  // GetKeyboardLayoutNameW: the identifier of the layout active for this thread; empty when the
  // call fails.
  virtual std::string ActiveLayoutName() = 0;
  // MapVirtualKeyExW(scanCode, MAPVK_VSC_TO_VK_EX, layout): 0 when the key has no virtual key.
  virtual unsigned VirtualKeyOfScanCode(unsigned scanCode, WindowsLayoutHandle layout) = 0;
  // ToUnicodeEx(virtualKey, scanCode, keys, text, size of text, 0, layout), its result as is:
  // the number of UTF-16 units written, 0 for none, negative for a dead key.
  virtual int ToUnicode(unsigned virtualKey, unsigned scanCode, const WindowsKeyStates& keys,
                        std::span<char16_t> text, WindowsLayoutHandle layout) = 0;
};

#ifdef _WIN32
// The calls as this Windows session answers them.
class SystemKeyboardCalls final : public WindowsKeyboardCalls {
 public:
  std::vector<WindowsLayoutHandle> LoadedLayouts() override;
  WindowsLayoutHandle LoadLayout(const std::string& identifier) override;
  void UnloadLayout(WindowsLayoutHandle layout) override;
  WindowsLayoutHandle ActiveLayout() override;
  std::string ActiveLayoutName() override;
  unsigned VirtualKeyOfScanCode(unsigned scanCode, WindowsLayoutHandle layout) override;
  int ToUnicode(unsigned virtualKey, unsigned scanCode, const WindowsKeyStates& keys,
                std::span<char16_t> text, WindowsLayoutHandle layout) override;
};
#endif

// Whether `text` is a layout identifier as Windows writes them: 8 hexadecimal digits, such as
// "00000407" (German) or "0000040C" (French).
bool IsWindowsLayoutIdentifier(std::string_view text);

// What each key of the main block types with the layout of that identifier, the four shift
// states being those of Shift and of AltGr (Ctrl+Alt to Windows). The layout is loaded for the
// time of the call only when the session did not have it already. nullopt, with `error` saying
// why, for a text that is no identifier or a layout this computer does not have.
std::optional<KeyboardLayout> DescribeWindowsKeyboard(WindowsKeyboardCalls& calls,
                                                      std::string_view identifier,
                                                      std::string& error);

// The same for the layout active for this thread: this computer's keyboard as the operator
// types on it now.
std::optional<KeyboardLayout> DescribeActiveWindowsKeyboard(WindowsKeyboardCalls& calls,
                                                            std::string& error);

// The identifier of the layout active for this thread, in capitals ("0000040C").
std::optional<std::string> ActiveWindowsLayoutIdentifier(WindowsKeyboardCalls& calls,
                                                         std::string& error);

// The HID keyboard usage of a key by its set 1 scan code, for the keys that type characters. 0
// for any other key.
std::uint8_t UsageOfScanCode(unsigned scanCode);

}  // namespace krv
