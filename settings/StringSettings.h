// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/DeviceLink.h"
#include "settings/SettingsForm.h"

namespace krv {

// The number 0 to 13 of a string setting, sent as one byte.
using StringSettingIndex = std::int16_t;
inline constexpr auto kReadModeStringIndex =
    static_cast<StringSettingIndex>(FieldInfo(SettingField::Jis2StartCode).sentAs);
// With the reader's 131-byte report, bytes 4 to 130 hold at most 127 characters.
inline constexpr std::size_t kMaxStringSettingLength = 127;

struct StringSettingInfo {
  StringSettingIndex index;
  SettingField field;        // for 13 the start code, which goes behind the read mode
  std::string_view fileKey;  // the settings-file key
};
const std::array<StringSettingInfo, kStringSettingCount>& StringSettings();

// Command 0x40 for one string (UTF-8 reader text), cut to 127 characters. False with nothing sent
// and the connection left open when a character has no single-byte code or the device's report
// cannot hold the string; false with the connection closed when the exchange fails.
bool WriteStringSetting(DeviceLink& usb, StringSettingIndex index, std::string_view readerText);
// Strings 0 to 12 from the setting text fields, in order, stopping at the first failure.
bool WriteAllStringSettings(DeviceLink& usb, const SettingsForm& form);
// Command 0x70: all fourteen strings as display texts, or false with `texts` unchanged.
bool ReadAllStringSettings(DeviceLink& usb, std::array<std::string, kStringSettingCount>& texts);
// Fills the thirteen text fields and the read-mode controls from the fourteen texts.
void ShowStringSettings(const std::array<std::string, kStringSettingCount>& texts,
                        SettingsForm& form);
// Reads all strings and shows them; the form is unchanged when the read fails.
void ReadAndShowStringSettings(DeviceLink& usb, SettingsForm& form);
// The read-mode option and start code from the display text of string 13. An empty text leaves
// the option as it was and empties the start code.
void ShowReadModeSetting(std::string_view text, SettingsForm& form);

}  // namespace krv
