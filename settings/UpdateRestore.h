// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "settings/KeyMapTable.h"
#include "settings/ReaderConfig.h"
#include "settings/SettingsForm.h"
#include "settings/StringSettings.h"

namespace krv {

// The two keyboard layout tables the window holds.
struct KeyTables {
  KeyMapTable english = BuiltInEnglishKeyTable();
  KeyMapTable others = BuiltInOthersKeyTable();
  const KeyMapTable& chosen(int languageIndex) const {
    return languageIndex == 0 ? english : others;
  }
};

// What reading a layout file needs from its host: the file, the host's event processing between
// lines, and the operator's two message boxes. As it stands it reads from disk and tells nobody,
// which suits a program without a window.
class LayoutFileHost {
 public:
  virtual ~LayoutFileHost() = default;
  // The file's bytes; nullopt when it cannot be opened, and `why` then says why.
  virtual std::optional<std::vector<std::uint8_t>> ReadLayoutFile(const std::string& path,
                                                                  std::string& why);
  virtual void ProcessEvents() {}
  virtual void ShowInvalidLayoutFile(const std::string& /*path*/) {}
  virtual void ShowLayoutReadError(int /*number*/, const std::string& /*description*/) {}
};

// What a command on the reader achieved: `problem` is empty when every step got through, and
// otherwise tells the operator what did not and what to do.
struct ReaderOutcome {
  std::string problem;
  bool ok() const { return problem.empty(); }
};

// How reading a layout file ended: the reader's result, and when the file could not be opened at
// all, why.
struct KeyLayoutFileRead {
  KeyLayoutReadResult result;
  std::string unopened;
  bool complete() const { return result.outcome == KeyLayoutReadResult::Outcome::Complete; }
};

// Reads the layout file into the "Others" table and tells the operator through the host what went
// wrong. The table changes only when the whole file was read: a table read in part is never sent.
KeyLayoutFileRead ReadKeyLayoutFile(const std::string& path, KeyMapTable& others,
                                    LayoutFileHost& host);

// A step of sending the settings to a reader that did not get through: the layout table, a string
// (the strings stop at the first that fails), opening the reader again for the record, or the
// record.
struct FailedSendStep {
  enum class Kind { KeyLayout, String, ReopenForRecord, Record };
  Kind kind = Kind::KeyLayout;
  StringSettingIndex string = 0;
};

// What to do after a step failed: try the later ones, so that as much as possible reaches the
// reader (the window), or stop (a station, which must not hand on a reader written in part).
enum class AfterFailedStep { TryTheRest, Stop };

// The one sending of settings: the layout table (none: left out, as when its file could not be
// read), strings 0 to 12 of the form and the record, in this order. Returns the steps that failed.
std::vector<FailedSendStep> SendSettings(DeviceLink& usb, const KeyMapTable* layout,
                                         const SettingsForm& form, const ReaderConfig& record,
                                         AfterFailedStep afterFailure);

// The layout step of Update: with "Others" chosen the file is read first; when it was read whole,
// the chosen table goes to the reader.
ReaderOutcome UpdateKeyLayout(DeviceLink& usb, KeyTables& tables, int languageIndex,
                              const std::string& layoutPath, LayoutFileHost& host);

// Update: the record is built first, and when a value cannot be converted nothing is sent. Then
// the layout, strings 0 to 12 and the record, each step tried whatever became of the one before,
// so that as much as possible reaches the reader; the outcome names every step that did not.
ReaderOutcome UpdateReader(DeviceLink& usb, const SettingsForm& form, KeyTables& tables,
                           const std::string& layoutPath, LayoutFileHost& host);

// Restore: the strings and the record are read into a copy of `form`, which replaces it only when
// both reads got through and every list value is a choice of its list. The setting fields the
// reader does not fill are emptied.
ReaderOutcome RestoreFromReader(DeviceLink& usb, SettingsForm& form);

inline constexpr const char* kUpdateFinished = "finished the Updated.\r\n";
inline constexpr const char* kRestoreFinished = "finished the Restore.\r\n";

}  // namespace krv
