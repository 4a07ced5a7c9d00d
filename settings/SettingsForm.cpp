// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsForm.h"

namespace krv {

SettingsForm SettingsForm::Initial() {
  SettingsForm form;
  // The lists, read mode and language keep the defaults their declarations give them.
  for (const SettingFieldInfo& info : kSettingFieldTable) form[info.field] = info.initial;
  return form;
}

}  // namespace krv
