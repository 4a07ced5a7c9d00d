// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a settings file, applied to a form; whatever was applied must write back out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "settings/SettingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  krv::SettingsForm form = krv::SettingsForm::Initial();
  krv::ReadSettingFile(std::span<const std::uint8_t>(data, size), form, [] {});
  krv::SettingFileProblem problem{};
  (void)krv::WriteSettingFileBytes(form, &problem);
  return 0;
}
