// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "settings/SettingFields.h"

namespace krv {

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
