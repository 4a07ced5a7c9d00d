// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "device/DeviceLink.h"
#include "device/FeatureReport.h"
#include "settings/SettingsForm.h"

namespace krv {

// The sixteen configuration bytes, report bytes 3 to 18 of commands 0x80 and 0x50.
using ReaderConfig = std::array<std::uint8_t, 16>;
inline constexpr std::size_t kConfigFirstByte = kPayloadByte;
inline constexpr std::size_t kConfigEndByte = kConfigFirstByte + 16;  // one past byte 18

// The code of the first character left after blanks are trimmed from both ends, 0 when none is
// left; nullopt for a character the code page cannot hold.
std::optional<std::uint8_t> SentinelCode(std::string_view text);

// Where each record byte comes from, in the record's order, which is also the order the record
// is built in: a list's position, a sentinel box's character code or a number box's value.
struct RecordSource {
  enum class Kind { List, Sentinel, Number } kind;
  int target;  // a SettingList for a list, a SettingField otherwise

  SettingList list() const { return static_cast<SettingList>(target); }
  SettingField field() const { return static_cast<SettingField>(target); }
};
const std::array<RecordSource, std::tuple_size_v<ReaderConfig>>& RecordSources();

// Why a record cannot be built: the record byte whose control stops it, and what is wrong there
// in the operator's words, the control named as the window shows it.
struct ReaderConfigProblem {
  std::size_t recordByte = 0;
  std::string text;
};

// The record built from the window's values, in the order the conversions run; nullopt at the
// first list without a selection or box that cannot be converted, which `problem` (when given)
// then tells. Every program builds its records here, so that one rule decides what the reader
// may be sent.
std::optional<ReaderConfig> BuildReaderConfig(const SettingsForm& form,
                                              ReaderConfigProblem* problem = nullptr);

// The first list whose record value is no choice of it, with that value; nullopt when every list
// value can be shown.
struct InvalidListValue {
  SettingList list;
  int value;
};
std::optional<InvalidListValue> FirstInvalidListValue(const ReaderConfig& config);

// Shows a record: the lists in the order tk1, tk2, jis2, output order, each only when its value
// is a valid position, stopping at the first that is not; then the six sentinels and the six
// numbers.
void ShowReaderConfig(const ReaderConfig& config, SettingsForm& form);

// Command 0x80. On success `reply` holds the whole reply report. Fails without any
// exchange when the device's report is too short to carry the record.
bool ReadReaderConfigReply(DeviceLink& usb, std::vector<std::uint8_t>& reply);
// Command 0x50 with `buffer` (at least 131 bytes, the record at bytes 3 to 18).
bool WriteReaderConfig(DeviceLink& usb, FeatureReport& buffer);

// Reads the record into `config`; false (config unchanged) when the read fails.
bool ReadReaderConfig(DeviceLink& usb, ReaderConfig& config);
// Reads the record and shows it; the form is unchanged when the read fails.
void ReadAndShowReaderConfig(DeviceLink& usb, SettingsForm& form);
// Writes a record built by BuildReaderConfig; true only when the reader took it.
bool SendReaderConfig(DeviceLink& usb, const ReaderConfig& config);
// Builds the record and writes it; true only when it could be built and the reader took it.
bool UpdateReaderConfig(DeviceLink& usb, const SettingsForm& form);

}  // namespace krv
