// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsForm.h"

namespace krv {
namespace {

constexpr std::array<std::string_view, kSettingFieldCount> kFieldNames = {
    "package_prefix_01",
    "package_suffix_01",
    "tk1_prefix_01",
    "tk1_suffix_01",
    "tk2_prefix_01",
    "tk2_suffix_01",
    "uxJisPrefix",
    "uxJisSuffix",
    "txtOKPrefix_01",
    "txtFailedPrefix_01",
    "txtTK1ErrMsg_01",
    "txtTK2ErrMsg_01",
    "uxJisErrorMessage",
    "tk1_ss",
    "tk1_es",
    "tk2_ss",
    "tk2_es",
    "uxJisSS",
    "uxJisES",
    "tk1_sc",
    "tk1_len",
    "tk2_sc",
    "tk2_len",
    "uxJisSC",
    "uxJisLen",
    "uxJisStart",
};

constexpr std::array<std::string_view, kSettingListCount> kListNames = {
    "tk1_mode", "tk2_mode", "jis2_mode", "output_order"};

}  // namespace

std::string_view SettingFieldName(SettingField field) {
  return kFieldNames[static_cast<std::size_t>(field)];
}

SettingField SettingTextField(int stringIndex) {
  return static_cast<SettingField>(stringIndex);
}

int SettingListItemCount(SettingList list) {
  return static_cast<int>(SettingListChoices(list).size());
}

std::span<const std::string_view> SettingListChoices(SettingList list) {
  static constexpr std::string_view kDecodeModes[] = {"Disable", "Required", "Enable"};
  static constexpr std::string_view kOutputOrders[] = {"TK1-TK2-JIS2", "TK1-JIS2-TK2",
                                                       "TK2-TK1-JIS2", "TK2-JIS2-TK1",
                                                       "JIS2-TK1-TK2", "JIS2-TK2-TK1"};
  if (list == SettingList::output_order)
    return kOutputOrders;
  return kDecodeModes;
}

std::string_view SettingListName(SettingList list) {
  return kListNames[static_cast<std::size_t>(list)];
}

std::string DescribeSettingField(SettingField field) {
  static constexpr std::array<std::string_view, kSettingFieldCount> kDescriptions = {
      "General, Package: Prefix",
      "General, Package: Suffix",
      "ISO Tracks, Track 1: Prefix",
      "ISO Tracks, Track 1: Suffix",
      "ISO Tracks, Track 2: Prefix",
      "ISO Tracks, Track 2: Suffix",
      "JIS2 Tracks, JIS Track: Prefix",
      "JIS2 Tracks, JIS Track: Suffix",
      "General, Delimiter: Succeed",
      "General, Delimiter: Failed",
      "ISO Tracks, Track 1: Error Message",
      "ISO Tracks, Track 2: Error Message",
      "JIS2 Tracks, JIS Track: Error Message",
      "ISO Tracks, Track1: SS",
      "ISO Tracks, Track1: ES",
      "ISO Tracks, Track2: SS",
      "ISO Tracks, Track2: ES",
      "JIS2 Tracks, JIS2: SS",
      "JIS2 Tracks, JIS2: ES",
      "ISO Tracks, Track1: SC",
      "ISO Tracks, Track1: Len",
      "ISO Tracks, Track2: SC",
      "ISO Tracks, Track2: Len",
      "JIS2 Tracks, JIS2: SC",
      "JIS2 Tracks, JIS2: Len",
      "JIS2 Tracks, Read mode Information: start code",
  };
  return std::string(kDescriptions[static_cast<std::size_t>(field)]);
}

std::string DescribeSettingList(SettingList list) {
  static constexpr std::array<std::string_view, kSettingListCount> kDescriptions = {
      "General, Decode Mode: Track 1",
      "General, Decode Mode: Track 2",
      "General, Decode Mode: JIS2",
      "General, Decode Mode: Output Order",
  };
  return std::string(kDescriptions[static_cast<std::size_t>(list)]);
}

SettingsForm SettingsForm::Initial() {
  SettingsForm form;
  form[SettingField::package_suffix_01] = "<CR>";
  form[SettingField::tk1_ss] = "%";
  form[SettingField::tk1_es] = "?";
  form[SettingField::tk2_ss] = ";";
  form[SettingField::tk2_es] = "?";
  form[SettingField::uxJisSS] = "*";
  form[SettingField::uxJisES] = "?";
  form[SettingField::tk1_sc] = "1";
  form[SettingField::tk1_len] = "76";
  form[SettingField::tk2_sc] = "1";
  form[SettingField::tk2_len] = "37";
  form[SettingField::uxJisSC] = "1";
  form[SettingField::uxJisLen] = "37";
  form[SettingField::uxJisStart] = std::string(kInitialJisStartCode);
  return form;
}

}  // namespace krv
