#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "device/FeatureReport.h"
#include "settings/ReaderConfig.h"
#include "settings/SettingsForm.h"
#include "tools/krvctl/Failure.h"
#include "tools/krvctl/ReaderLink.h"

namespace krv::ctl {

// What the reader holds: the fourteen strings as display texts and the configuration record.
struct ReaderContents {
  std::array<std::string, kStringSettingCount> texts;
  ReaderConfig record{};
};

// Reads the strings and then the record, as Restore does; either read failing fails the whole.
Expected<ReaderContents> ReadBack(ReaderLink& link);

// The contents shown as Restore shows them, on the window's initial values: setting fields
// emptied, strings and read mode filled in, then the record. A list value that is no choice of
// its list fails the whole, as it fails the window's Restore.
Expected<SettingsForm> AsRestored(const ReaderContents& contents);

// The settings-file key of a record byte's field or list ("TK1Len").
std::string_view RecordKey(std::size_t recordByte);

// One field where the reader and the settings file disagree, both values as the operator reads
// them.
struct Difference {
  std::string key;
  std::string file;
  std::string reader;
};

// Compares what write sends (strings 0 to 12 and the record) with what the reader holds. The
// layout table cannot be read back, and the read mode is written only by set-read-mode.
std::vector<Difference> Compare(const SettingsForm& file, const ReaderConfig& fileRecord,
                                const ReaderContents& reader);

}  // namespace krv::ctl
