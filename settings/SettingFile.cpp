// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingFile.h"

#include <algorithm>
#include <array>

#include "notation/CodePage.h"
#include "notation/NumberText.h"
#include "notation/TextLines.h"

namespace krv {
namespace {

enum class ValueKind { Field, List, ReadMode, Language };

struct KeyRow {
  std::string_view key;
  ValueKind kind;
  // For ReadMode this is the start code's field, and for Language it is not used.
  int target;  // the SettingField or SettingList
};

// A field's line: the start code is written behind the read mode, on the read mode's line.
constexpr KeyRow FieldLine(SettingField field) {
  const SettingFieldInfo& info = FieldInfo(field);
  return {info.fileKey, info.kind == FieldKind::StartCode ? ValueKind::ReadMode : ValueKind::Field,
          static_cast<int>(field)};
}
constexpr KeyRow ListLine(SettingList list) {
  return {ListInfo(list).fileKey, ValueKind::List, static_cast<int>(list)};
}

// The lines in the order the writer writes them.
using SF = SettingField;
using SL = SettingList;
// This order shapes only the written file. Reading looks each key up, so a file's lines may come
// in another order.
constexpr std::array kRows = {
    FieldLine(SF::PackagePrefix),        FieldLine(SF::PackageSuffix),
    FieldLine(SF::Track1Prefix),         FieldLine(SF::Track1Suffix),
    FieldLine(SF::Track2Prefix),         FieldLine(SF::Track2Suffix),
    FieldLine(SF::Jis2Prefix),           FieldLine(SF::Jis2Suffix),
    ListLine(SL::Track1DecodeMode),      ListLine(SL::Track2DecodeMode),
    ListLine(SL::Jis2DecodeMode),        ListLine(SL::OutputOrder),
    FieldLine(SF::Track1StartCharacter), FieldLine(SF::Track1Length),
    FieldLine(SF::Track2StartCharacter), FieldLine(SF::Track2Length),
    FieldLine(SF::Jis2StartCharacter),   FieldLine(SF::Jis2Length),
    FieldLine(SF::Track1StartSentinel),  FieldLine(SF::Track1EndSentinel),
    FieldLine(SF::Track2StartSentinel),  FieldLine(SF::Track2EndSentinel),
    FieldLine(SF::Jis2StartSentinel),    FieldLine(SF::Jis2EndSentinel),
    FieldLine(SF::Track1ErrorMessage),   FieldLine(SF::Track2ErrorMessage),
    FieldLine(SF::Jis2ErrorMessage),     FieldLine(SF::SucceedDelimiter),
    FieldLine(SF::FailedDelimiter),      FieldLine(SF::Jis2StartCode),
    KeyRow{"L", ValueKind::Language, 0},
};

// The key must match exactly, case and spaces included. The pointer leads into kRows and stays
// valid; null means an unknown key.
const KeyRow* FindRow(std::string_view key) {
  for (const KeyRow& row : kRows) {
    if (row.key == key)
      return &row;
  }
  return nullptr;
}

// The first `limit` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t limit) {
  // Counting is by code point, not by byte, so a limit of 1 keeps a two-byte "é" whole and cuts
  // "%%" to "%". Text that does not decode is returned uncut.
  std::optional<std::u32string> chars = codepage::DecodeUtf8(text);
  if (!chars || chars->size() <= limit)
    return text;
  chars->resize(limit);
  return codepage::EncodeUtf8(*chars);
}

std::string ValueText(const SettingsForm& form, const KeyRow& row) {
  switch (row.kind) {
    case ValueKind::List:
      return std::to_string(form.lists[static_cast<std::size_t>(row.target)]);
    case ValueKind::ReadMode:
      // Mode and start code share one value: mode 1 with start code "0000" gives "10000". Apply
      // splits it again after the first character.
      return (form.readMode == 0 ? "0" : "1") + form[SettingField::Jis2StartCode];
    case ValueKind::Language:
      return std::to_string(form.languageIndex);
    default:
      return form.fields[static_cast<std::size_t>(row.target)];
  }
}

// The rule a value of the row's kind must keep, in the operator's words.
std::string RuleOf(const KeyRow& row) {
  switch (row.kind) {
    case ValueKind::List:
      if (row.target == static_cast<int>(SettingList::OutputOrder))
        return "an output order must be -1 (none) or 0 to 5";
      return "a decode mode must be -1 (none), 0 (Disable), 1 (Required) or 2 (Enable)";
    case ValueKind::Language:
      return "the language must be 0 (English) or 1 (Others)";
    case ValueKind::ReadMode:
      return "the read mode must start with a digit (0 Lock Off, 1 Lock), followed by the start "
             "code";
    // Apply accepts whatever text a Field row gets, so no rule is needed for it.
    default:
      return {};
  }
}

// Applies one value; false on an error that ends the read.
bool Apply(const KeyRow& row, const std::string& value, SettingsForm& form) {
  switch (row.kind) {
    case ValueKind::Field: {
      const auto field = static_cast<SettingField>(row.target);
      // Only the length is enforced here. A Number box has no limit and takes its text as it
      // stands, digits or not.
      form[field] = FirstCharacters(value, FieldInfo(field).maxLength);
      return true;
    }
    case ValueKind::List: {
      const auto list = static_cast<SettingList>(row.target);
      const std::optional<int> index = ReadLeadingNumber(value);
      // The bounds are checked before the form changes, so a refused value leaves the list as it
      // was. -1 passes as no selection; the upper bound follows the list, 2 for a decode mode and
      // 5 for the output order.
      if (!index || *index < kNoSelection || *index >= SettingListItemCount(list))
        return false;
      form[list] = *index;
      return true;
    }
    case ValueKind::Language: {
      const std::optional<int> index = ReadLeadingNumber(value);
      if (!index || (*index != 0 && *index != 1))
        return false;
      form.languageIndex = *index;
      return true;
    }
    case ValueKind::ReadMode:
      // Only the first character is the mode, which is why no number is parsed: "10000" means mode
      // 1 and start code "0000", not ten thousand. A digit from 2 to 9 counts as 1 and is written
      // back as "1".
      if (value.empty() || value[0] < '0' || value[0] > '9')
        return false;
      form.readMode = value[0] == '0' ? 0 : 1;
      // Choosing the option empties the start code before the file's start code is put in.
      form[SettingField::Jis2StartCode] = value.substr(1);
      return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string_view>& SettingFileKeys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    for (const KeyRow& row : kRows) out.push_back(row.key);
    return out;
  }();
  return keys;
}

std::string_view SettingFileKey(SettingField field) {
  return FieldInfo(field).fileKey;
}

std::string_view SettingFileKey(SettingList list) {
  return ListInfo(list).fileKey;
}

std::optional<std::vector<std::uint8_t>> WriteSettingFileBytes(const SettingsForm& form,
                                                               SettingFileProblem* problem) {
  // All fields are checked before a byte is produced, so a refused form yields no partial file.
  // They are taken in SettingField order, which differs from the file's line order, and that
  // decides which field is reported when several fail.
  for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
    const std::string& text = form.fields[i];
    std::optional<SettingFileProblem::Kind> kind;
    if (text.find_first_of("\r\n") != std::string::npos) {
      kind = SettingFileProblem::Kind::LineBreak;
    } else if (!codepage::FromUtf8(text)) {
      kind = SettingFileProblem::Kind::NotConvertible;
    }
    if (kind) {
      if (problem)
        *problem = {static_cast<SettingField>(i), *kind};
      return std::nullopt;
    }
  }
  std::vector<std::uint8_t> bytes;
  for (const KeyRow& row : kRows) {
    const std::string line = std::string(row.key) + ":" + ValueText(form, row) + "\r\n";
    // The result is used untested because the loop above has shown that each field converts, and
    // the rest of a line is ASCII keys, digits and punctuation.
    const std::optional<std::vector<std::uint8_t>> encoded = codepage::FromUtf8(line);
    bytes.insert(bytes.end(), encoded->begin(), encoded->end());
  }
  return bytes;
}

bool ReadSettingFile(std::span<const std::uint8_t> file, SettingsForm& form,
                     const std::function<void()>& unknownKey, SettingFileStop* stop,
                     SettingFileLines* lines) {
  if (file.empty()) {
    if (stop)
      *stop = {0, {}, "the file is empty"};
    return false;
  }
  // Only the text fields are emptied. A field whose key the file lacks therefore ends up empty,
  // while a list, the read mode or the language without a line keeps the value the form came with.
  for (std::string& field : form.fields) field.clear();
  const std::vector<std::span<const std::uint8_t>> fileLines = SplitLines(file);
  for (std::size_t i = 0; i < fileLines.size(); ++i) {
    const std::string text = codepage::ToUtf8(fileLines[i]);
    // The first colon ends the key, so a value may hold colons itself: "PP:a:b" sets the package
    // prefix to "a:b". A line without a colon is skipped and not reported as unknown, though it
    // still counts in the line numbers.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
      continue;
    const KeyRow* row = FindRow(std::string_view(text).substr(0, colon));
    if (!row) {
      if (lines) {
        // The code page turns no other byte into a colon: the key's bytes end at the first one.
        const auto keyEnd = std::find(fileLines[i].begin(), fileLines[i].end(), ':');
        // The key is kept as a view of the caller's bytes, not a copy, so `file` must outlive
        // `lines`.
        lines->unknownKeys.push_back(
            {i + 1, fileLines[i].first(static_cast<std::size_t>(keyEnd - fileLines[i].begin()))});
      }
      if (unknownKey)
        unknownKey();
      continue;
    }
    // Lines before this one stay applied and those after it are not read.
    if (!Apply(*row, text.substr(colon + 1), form)) {
      if (stop)
        *stop = {i + 1, std::string(row->key), RuleOf(*row)};
      if (lines)
        lines->stopLine = fileLines[i];
      return false;
    }
    // Noted only once the value is applied, so a refused line is not listed. When a key is
    // repeated, the later line replaces both the value and the number.
    if (lines)
      lines->keyLines[std::string(row->key)] = i + 1;
  }
  return true;
}

}  // namespace krv
