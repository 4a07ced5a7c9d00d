// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceLink.h"
#include "settings/ReaderConfig.h"
#include "settings/SettingsForm.h"
#include "settings/StringSettings.h"

namespace krv {

// What the reader holds: the fourteen strings as display texts and the configuration record.
struct ReaderContents {
  std::array<std::string, kStringSettingCount> texts;
  ReaderConfig record{};
};

// Reads the strings and then the record, as Restore does; either read failing fails the whole,
// and `failedStep` (when given) then says which ("reading its strings").
std::optional<ReaderContents> ReadBack(DeviceLink& usb, std::string* failedStep = nullptr);

// Shows the contents on `form` as Restore does: the setting fields emptied, the strings and the
// read mode filled in, then the record. Check FirstInvalidListValue first: showing stops at a
// list value that is no choice of its list.
void ShowReaderContents(const ReaderContents& contents, SettingsForm& form);

// The contents shown as Restore shows them, on the window's initial values. A list value that is
// no choice of its list fails the whole, as it fails the window's Restore, and `invalid` (when
// given) gets it.
std::optional<SettingsForm> AsRestored(const ReaderContents& contents,
                                       InvalidListValue* invalid = nullptr);

// The settings-file key of a record byte's field or list ("TK1Len").
std::string_view RecordKey(std::size_t recordByte);

// One field where the reader and the settings file disagree, both values as the operator reads
// them.
struct Difference {
  std::string key;
  std::string file;
  std::string reader;
  std::string place;                // the setting in the operator's words
  std::optional<SettingList> list;  // a list's choice, whose values are its positions
};

// Compares what write sends (strings 0 to 12 and the record) with what the reader holds. The
// layout table cannot be read back, and the read mode is written only by set-read-mode.
std::vector<Difference> Compare(const SettingsForm& file, const ReaderConfig& fileRecord,
                                const ReaderContents& reader);

// What the window tells under a finished Update once it has read the reader back: one line that
// the reader holds every setting it was sent, or one that it does not followed by a line for each
// setting that differs ("General, Package: Prefix: sent "ABC", the reader holds "AB""), with
// what to do; the layout table, which cannot be read back, is said once. Without `contents` (the
// read failed at `failedStep`) a line that says so: the settings were sent all the same.
std::vector<std::string> ReadBackReport(const SettingsForm& sent, const ReaderConfig& sentRecord,
                                        const std::optional<ReaderContents>& contents,
                                        const std::string& failedStep);

}  // namespace krv
