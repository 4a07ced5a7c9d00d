// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsForm.h"

namespace krv {

// The 31 keys of a settings file, in the order the writer writes them.
const std::vector<std::string_view>& SettingFileKeys();
// The key of the line that holds a field or a list ("TK1Len", "TK1M"); the start code is kept
// with the read mode, under "JIS2Prohibit".
std::string_view SettingFileKey(SettingField field);
std::string_view SettingFileKey(SettingList list);

// Why a form cannot be written to a settings file without losing data.
struct SettingFileProblem {
  SettingField field;
  enum class Kind { LineBreak, NotConvertible } kind;
};

// The file's bytes: 31 lines of key, ":", value and CR LF, in the single-byte code page. A text
// holding a line break would split its line and come back different, and a character the code
// page cannot hold would be lost, so either gives the first field concerned instead.
std::optional<std::vector<std::uint8_t>> WriteSettingFileBytes(
    const SettingsForm& form, SettingFileProblem* problem = nullptr);

// Where a read stopped: the line's number, counted from 1, its key, and the rule its value broke
// in the operator's words. An empty file stops before its first line.
struct SettingFileStop {
  std::size_t line = 0;
  std::string key;
  std::string rule;

  bool emptyFile() const { return line == 0; }
};

// What a read tells of the file's lines beside the form, for messages that name one: the line
// (counted from 1) that last gave each known key its value, and each line whose key the format
// does not know, with the key's bytes (within the file's, as is every span here).
struct SettingFileLines {
  struct UnknownKey {
    std::size_t line = 0;
    std::span<const std::uint8_t> key;
  };
  std::map<std::string, std::size_t, std::less<>> keyLines;
  std::vector<UnknownKey> unknownKeys;
  // The bytes of the line where the read stopped, if it did: for a message that quotes it.
  std::span<const std::uint8_t> stopLine;
};

// Applies a settings file to the form: the 26 setting fields are emptied first, then each line is
// applied in turn. Returns false at the first error (a list index or language out of range, a
// read-mode value not starting with a digit), keeping what was applied before it and telling
// `stop` (when given) where it was. A line with an unknown key calls `unknownKey` (the window
// shows its box there) and the read goes on; `lines` (when given) learns where each key stood.
// Callers that must not show half a file read into a copy. An empty file is refused whole, the form
// untouched: it is what a write that never happened leaves (a full disk, a copy cut short), and
// applied it would empty every field.
bool ReadSettingFile(std::span<const std::uint8_t> file, SettingsForm& form,
                     const std::function<void()>& unknownKey, SettingFileStop* stop = nullptr,
                     SettingFileLines* lines = nullptr);

}  // namespace krv
