// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "settings/KeyMapTable.h"
#include "settings/ReaderConfig.h"
#include "settings/SettingsForm.h"
#include "tools/krvctl/Failure.h"

namespace krv::ctl {

// A settings file applied as the window's Open applies it, starting from the window's initial
// values. Lines with a key the file format does not know are skipped, as the window skips them
// after its message; each gives a warning here.
struct SettingsFileContents {
  SettingsForm form;
  std::vector<std::string> warnings;
  // The line, counted from 1, that last gave each known key its value.
  std::map<std::string, std::size_t, std::less<>> keyLines;
};
Expected<SettingsFileContents> ReadSettingsFile(const std::string& path);

// Everything write sends, worked out before the first report goes out, so that a mistake in
// either file stops the command with the reader untouched.
struct WritePlan {
  KeyMapTable layout{};
  std::string layoutSource;  // for messages: "the built-in English layout" or the file's path
  SettingsForm form;
  ReaderConfig record{};
};

// The configuration record the file gives, or which value keeps it from being built: the core's
// words for it, with the line of the file that holds the value.
Expected<ReaderConfig> BuildRecord(const SettingsFileContents& file,
                                   const std::string& settingsPath);

// The table the file's language chooses: built in for English, read from `layoutPath` for
// Others, which must then name a file read whole.
Expected<KeyMapTable> LayoutFor(int languageIndex, const std::optional<std::string>& layoutPath,
                                const std::string& settingsPath);

// The layout table comes from the file's language: built in for English, read from
// `layoutPath` for Others.
Expected<WritePlan> PlanWrite(const SettingsFileContents& file, const std::string& settingsPath,
                              const std::optional<std::string>& layoutPath);

// Sends the plan in the order of the window's Update: the layout table, strings 0 to 12, the
// record. Stops at the first step that fails and says which ("sending string 3 (TK1S)").
std::optional<std::string> SendPlan(DeviceLink& usb, const WritePlan& plan);

// The reports SendPlan sends, without a reader: every report in order, as sent.
std::vector<std::vector<std::uint8_t>> PlannedReports(const WritePlan& plan);

}  // namespace krv::ctl
