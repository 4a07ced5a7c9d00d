// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace krv {

// The 26 setting fields of the main window. The first thirteen are the setting text fields, in
// the order of their string-setting index, so a text field's value is its string index.
enum class SettingField : int {
  package_prefix_01,
  package_suffix_01,
  tk1_prefix_01,
  tk1_suffix_01,
  tk2_prefix_01,
  tk2_suffix_01,
  uxJisPrefix,
  uxJisSuffix,
  txtOKPrefix_01,
  txtFailedPrefix_01,
  txtTK1ErrMsg_01,
  txtTK2ErrMsg_01,
  uxJisErrorMessage,
  tk1_ss,
  tk1_es,
  tk2_ss,
  tk2_es,
  uxJisSS,
  uxJisES,
  tk1_sc,
  tk1_len,
  tk2_sc,
  tk2_len,
  uxJisSC,
  uxJisLen,
  uxJisStart,
};
inline constexpr std::size_t kSettingFieldCount = 26;
inline constexpr std::size_t kSettingTextFieldCount = 13;
// What a setting text field and a sentinel box hold at most, in characters.
inline constexpr std::size_t kSettingTextMaxLength = 31;
inline constexpr std::size_t kSentinelMaxLength = 1;

// The window's object name of a field ("package_prefix_01", "uxJisStart", ...).
std::string_view SettingFieldName(SettingField field);
SettingField SettingTextField(int stringIndex);

// The four lists of the "Decode Mode" frame.
enum class SettingList : int { tk1_mode, tk2_mode, jis2_mode, output_order };
inline constexpr std::size_t kSettingListCount = 4;
inline constexpr int kNoSelection = -1;
int SettingListItemCount(SettingList list);
// The choices of a list as the window shows them, in their order.
std::span<const std::string_view> SettingListChoices(SettingList list);
std::string_view SettingListName(SettingList list);

// The operator's words for a field and a list, for messages: the tab, the row and the column
// as the window shows them ("ISO Tracks, Track 1: Prefix", "General, Decode Mode: Track 1").
std::string DescribeSettingField(SettingField field);
std::string DescribeSettingList(SettingList list);

// The start code the window shows before any settings file or reader fills it.
inline constexpr std::string_view kInitialJisStartCode = "0000";

// The reader settings as the main window holds them: the plain value that commands, settings
// files and record conversions read and change. Texts are UTF-8 display texts.
struct SettingsForm {
  std::array<std::string, kSettingFieldCount> fields;
  std::array<int, kSettingListCount> lists{2, 2, 2,
                                           0};  // selected positions, kNoSelection for none
  int readMode = 1;                             // uxJisReadMode: 0 "Lock Off", 1 "Lock"
  int languageIndex = 0;                        // 0 "English", 1 "Others"

  std::string& operator[](SettingField f) { return fields[static_cast<std::size_t>(f)]; }
  const std::string& operator[](SettingField f) const {
    return fields[static_cast<std::size_t>(f)];
  }
  int& operator[](SettingList l) { return lists[static_cast<std::size_t>(l)]; }
  int operator[](SettingList l) const { return lists[static_cast<std::size_t>(l)]; }

  // What the window shows after start-up, before the default settings file.
  static SettingsForm Initial();
  bool operator==(const SettingsForm&) const = default;
};

}  // namespace krv
