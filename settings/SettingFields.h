// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "notation/FieldEditing.h"

namespace krv {

// The 26 setting fields of the main window. The first thirteen are the setting text fields, in
// the order of their string-setting index.
enum class SettingField : int {
  PackagePrefix,
  PackageSuffix,
  Track1Prefix,
  Track1Suffix,
  Track2Prefix,
  Track2Suffix,
  Jis2Prefix,
  Jis2Suffix,
  SucceedDelimiter,
  FailedDelimiter,
  Track1ErrorMessage,
  Track2ErrorMessage,
  Jis2ErrorMessage,
  Track1StartSentinel,
  Track1EndSentinel,
  Track2StartSentinel,
  Track2EndSentinel,
  Jis2StartSentinel,
  Jis2EndSentinel,
  Track1StartCharacter,
  Track1Length,
  Track2StartCharacter,
  Track2Length,
  Jis2StartCharacter,
  Jis2Length,
  Jis2StartCode,
};
inline constexpr std::size_t kSettingFieldCount = 26;
inline constexpr std::size_t kSettingTextFieldCount = 13;

// The four lists of the "Decode Mode" frame.
enum class SettingList : int { Track1DecodeMode, Track2DecodeMode, Jis2DecodeMode, OutputOrder };
inline constexpr std::size_t kSettingListCount = 4;
inline constexpr int kNoSelection = -1;

// The window's tabs, in their order.
enum class SettingTab : int { General, IsoTracks, Jis2Tracks };
inline constexpr std::size_t kSettingTabCount = 3;
std::string_view SettingTabTitle(SettingTab tab);

// What a field holds, which decides its control, where its value goes and how a settings file's
// value is cut.
enum class FieldKind {
  Text,       // a setting text field, sent as a string setting
  Sentinel,   // a box of one character, whose code is a record byte
  Number,     // a box of a whole number from 0 to 255, a record byte
  StartCode,  // the JIS2 start code, sent behind the read mode as the last string setting
};

// Texts and the start code reach the reader as string settings, the boxes as record bytes.
constexpr bool IsStringSetting(FieldKind kind) {
  return kind == FieldKind::Text || kind == FieldKind::StartCode;
}

inline constexpr std::size_t kSentinelMaxLength = 1;
inline constexpr std::size_t kNoLengthLimit = std::numeric_limits<std::size_t>::max();

// One setting field: everything the window, the settings file, the strings and the record know
// of it. The operator's words are the tab, the row (its label or frame) and the column (its
// heading) as the window shows them.
struct SettingFieldInfo {
  SettingField field;
  FieldKind kind;
  std::string_view name;  // the window control's object name
  SettingTab tab;
  std::string_view row;
  std::string_view column;
  std::string_view fileKey;  // the start code is kept with the read mode, under its key
  // Where the reader takes the value: the string setting's index for a text and the start code,
  // the record byte for a box.
  int sentAs;
  std::string_view initial;  // what the window shows before any settings file or reader
  std::size_t maxLength;     // characters
};

// The fields in the order the window shows them: tab by tab, row by row, left to right.
inline constexpr std::array<SettingFieldInfo, kSettingFieldCount> kSettingFieldTable = [] {
  using enum FieldKind;
  using enum SettingTab;
  using F = SettingField;
  return std::array<SettingFieldInfo, kSettingFieldCount>{{
      {F::PackagePrefix, Text, "package_prefix_01", General, "Package", "Prefix", "PP", 0, "",
       kFieldTextMaxLength},
      {F::PackageSuffix, Text, "package_suffix_01", General, "Package", "Suffix", "PS", 1, "<CR>",
       kFieldTextMaxLength},
      {F::SucceedDelimiter, Text, "txtOKPrefix_01", General, "Delimiter", "Succeed", "OKPrefix", 8,
       "", kFieldTextMaxLength},
      {F::FailedDelimiter, Text, "txtFailedPrefix_01", General, "Delimiter", "Failed",
       "FailedPrefix", 9, "", kFieldTextMaxLength},

      {F::Track1Prefix, Text, "tk1_prefix_01", IsoTracks, "Track 1", "Prefix", "TK1P", 2, "",
       kFieldTextMaxLength},
      {F::Track1Suffix, Text, "tk1_suffix_01", IsoTracks, "Track 1", "Suffix", "TK1S", 3, "",
       kFieldTextMaxLength},
      {F::Track1ErrorMessage, Text, "txtTK1ErrMsg_01", IsoTracks, "Track 1", "Error Message",
       "TK1ErrMsg", 10, "", kFieldTextMaxLength},
      {F::Track2Prefix, Text, "tk2_prefix_01", IsoTracks, "Track 2", "Prefix", "TK2P", 4, "",
       kFieldTextMaxLength},
      {F::Track2Suffix, Text, "tk2_suffix_01", IsoTracks, "Track 2", "Suffix", "TK2S", 5, "",
       kFieldTextMaxLength},
      {F::Track2ErrorMessage, Text, "txtTK2ErrMsg_01", IsoTracks, "Track 2", "Error Message",
       "TK2ErrMsg", 11, "", kFieldTextMaxLength},
      {F::Track1StartSentinel, Sentinel, "tk1_ss", IsoTracks, "Track1", "SS", "TK1SS", 3, "%",
       kSentinelMaxLength},
      {F::Track1EndSentinel, Sentinel, "tk1_es", IsoTracks, "Track1", "ES", "TK1ES", 4, "?",
       kSentinelMaxLength},
      {F::Track1StartCharacter, Number, "tk1_sc", IsoTracks, "Track1", "SC", "TK1SC", 10, "1",
       kNoLengthLimit},
      {F::Track1Length, Number, "tk1_len", IsoTracks, "Track1", "Len", "TK1Len", 11, "76",
       kNoLengthLimit},
      {F::Track2StartSentinel, Sentinel, "tk2_ss", IsoTracks, "Track2", "SS", "TK2SS", 5, ";",
       kSentinelMaxLength},
      {F::Track2EndSentinel, Sentinel, "tk2_es", IsoTracks, "Track2", "ES", "TK2ES", 6, "?",
       kSentinelMaxLength},
      {F::Track2StartCharacter, Number, "tk2_sc", IsoTracks, "Track2", "SC", "TK2SC", 12, "1",
       kNoLengthLimit},
      {F::Track2Length, Number, "tk2_len", IsoTracks, "Track2", "Len", "TK2Len", 13, "37",
       kNoLengthLimit},

      {F::Jis2Prefix, Text, "uxJisPrefix", Jis2Tracks, "JIS Track", "Prefix", "JIS2P", 6, "",
       kFieldTextMaxLength},
      {F::Jis2Suffix, Text, "uxJisSuffix", Jis2Tracks, "JIS Track", "Suffix", "JIS2S", 7, "",
       kFieldTextMaxLength},
      {F::Jis2ErrorMessage, Text, "uxJisErrorMessage", Jis2Tracks, "JIS Track", "Error Message",
       "JIS2ErrMsg", 12, "", kFieldTextMaxLength},
      {F::Jis2StartSentinel, Sentinel, "uxJisSS", Jis2Tracks, "JIS2", "SS", "JIS2SS", 7, "*",
       kSentinelMaxLength},
      {F::Jis2EndSentinel, Sentinel, "uxJisES", Jis2Tracks, "JIS2", "ES", "JIS2ES", 8, "?",
       kSentinelMaxLength},
      {F::Jis2StartCharacter, Number, "uxJisSC", Jis2Tracks, "JIS2", "SC", "JIS2SC", 14, "1",
       kNoLengthLimit},
      {F::Jis2Length, Number, "uxJisLen", Jis2Tracks, "JIS2", "Len", "JIS2Len", 15, "37",
       kNoLengthLimit},
      {F::Jis2StartCode, StartCode, "uxJisStart", Jis2Tracks, "Read mode Information", "start code",
       "JIS2Prohibit", 13, "0000", kNoLengthLimit},
  }};
}();

// One list of the "Decode Mode" frame, as a field is described above.
struct SettingListInfo {
  SettingList list;
  std::string_view name;
  SettingTab tab;
  std::string_view row;
  std::string_view column;
  std::string_view fileKey;
  int recordByte;
};

inline constexpr std::array<SettingListInfo, kSettingListCount> kSettingListTable = {{
    {SettingList::Track1DecodeMode, "tk1_mode", SettingTab::General, "Decode Mode", "Track 1",
     "TK1M", 0},
    {SettingList::Track2DecodeMode, "tk2_mode", SettingTab::General, "Decode Mode", "Track 2",
     "TK2M", 1},
    {SettingList::Jis2DecodeMode, "jis2_mode", SettingTab::General, "Decode Mode", "JIS2", "JIS2M",
     2},
    {SettingList::OutputOrder, "output_order", SettingTab::General, "Decode Mode", "Output Order",
     "OO", 9},
}};

constexpr const SettingFieldInfo& FieldInfo(SettingField field) {
  for (const SettingFieldInfo& info : kSettingFieldTable) {
    if (info.field == field)
      return info;
  }
  return kSettingFieldTable.front();  // never reached: the table holds every field
}

constexpr const SettingListInfo& ListInfo(SettingList list) {
  return kSettingListTable[static_cast<std::size_t>(list)];
}

// The window's object name of a field ("package_prefix_01", "uxJisStart", ...).
std::string_view SettingFieldName(SettingField field);
// The text field sent as string setting `stringIndex` (0 to 12).
SettingField SettingTextField(int stringIndex);

int SettingListItemCount(SettingList list);
// The choices of a list as the window shows them, in their order.
std::span<const std::string_view> SettingListChoices(SettingList list);
std::string_view SettingListName(SettingList list);

// The operator's words for a field and a list, for messages: the tab, the row and the column
// as the window shows them ("ISO Tracks, Track 1: Prefix", "General, Decode Mode: Track 1").
std::string DescribeSettingField(SettingField field);
std::string DescribeSettingList(SettingList list);

}  // namespace krv
