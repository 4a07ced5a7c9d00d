// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/USBIO.h"
#include "settings/KeyMapTable.h"
#include "settings/SettingsForm.h"

namespace krv {

// The two keyboard layout tables the window holds.
struct KeyTables {
  KeyMapTable english = BuiltInEnglishKeyTable();
  KeyMapTable others = BuiltInOthersKeyTable();
  const KeyMapTable& chosen(int languageIndex) const {
    return languageIndex == 0 ? english : others;
  }
};

// What the layout step needs from its host: the layout file, the window's event processing
// between lines, and the operator's two message boxes.
class LayoutFileHost {
 public:
  virtual ~LayoutFileHost() = default;
  // The file's bytes; nullopt when it cannot be opened.
  virtual std::optional<std::vector<std::uint8_t>> ReadLayoutFile(const std::string& path) = 0;
  virtual void ProcessEvents() = 0;
  virtual void ShowInvalidLayoutFile(const std::string& path) = 0;
  virtual void ShowLayoutReadError(int number, const std::string& description) = 0;
};

// What a command on the reader achieved: `problem` is empty when every step got through, and
// otherwise tells the operator what did not and what to do.
struct ReaderOutcome {
  std::string problem;
  bool ok() const { return problem.empty(); }
};

// Reads the layout file into the "Others" table, telling the operator what went wrong. The table
// changes only when the whole file was read; false otherwise, when nothing may be sent.
bool ReadKeyLayoutFile(const std::string& path, KeyMapTable& others, LayoutFileHost& host);

// The layout step of Update: with "Others" chosen the file is read first; when it was read whole,
// the chosen table goes to the reader.
ReaderOutcome UpdateKeyLayout(USBIO& usb, KeyTables& tables, int languageIndex,
                              const std::string& layoutPath, LayoutFileHost& host);

// Update: the record is built first, and when a value cannot be converted nothing is sent. Then
// the layout, strings 0 to 12 and the record, each step tried whatever became of the one before,
// so that as much as possible reaches the reader; the outcome names every step that did not.
ReaderOutcome UpdateReader(USBIO& usb, const SettingsForm& form, KeyTables& tables,
                           const std::string& layoutPath, LayoutFileHost& host);

// Restore: the strings and the record are read into a copy of `form`, which replaces it only when
// both reads got through and every list value is a choice of its list. The setting fields the
// reader does not fill are emptied.
ReaderOutcome RestoreFromReader(USBIO& usb, SettingsForm& form);

inline constexpr const char* kUpdateFinished = "finished the Updated.\r\n";
inline constexpr const char* kRestoreFinished = "finished the Restore.\r\n";

}  // namespace krv
