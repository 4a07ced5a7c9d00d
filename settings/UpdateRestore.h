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

// Reads the layout file into the "Others" table, telling the operator what went wrong; false only
// for an invalid line, when nothing may be sent.
bool ReadKeyLayoutFile(const std::string& path, KeyMapTable& others, LayoutFileHost& host);

// The layout step of Update: with "Others" chosen the file is read first; unless it has an
// invalid line, the chosen table goes to the reader.
void UpdateKeyLayout(USBIO& usb, KeyTables& tables, int languageIndex,
                     const std::string& layoutPath, LayoutFileHost& host);

// Update: the layout, strings 0 to 12, the record. No step stops the next; the result says
// whether the record could be built, which is when the completion line is shown.
bool UpdateReader(USBIO& usb, const SettingsForm& form, KeyTables& tables,
                  const std::string& layoutPath, LayoutFileHost& host);

// Restore: the setting fields are emptied, then the strings and the record read back into the
// form; whatever a failed read did not fill stays empty.
void RestoreFromReader(USBIO& usb, SettingsForm& form);

inline constexpr const char* kUpdateFinished = "finished the Updated.\r\n";
inline constexpr const char* kRestoreFinished = "finished the Restore.\r\n";

}  // namespace krv
