// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingFile.h"

#include <algorithm>
#include <array>

#include "notation/CodePage.h"
#include "notation/NumberText.h"
#include "notation/TextLines.h"

namespace krv {
namespace {

enum class ValueKind { Text, Sentinel, Unlimited, List, ReadMode, Language };

struct KeyRow {
  std::string_view key;
  ValueKind kind;
  int target;  // the SettingField or SettingList
};

constexpr int F(SettingField f) {
  return static_cast<int>(f);
}
constexpr int L(SettingList l) {
  return static_cast<int>(l);
}

using SF = SettingField;
constexpr std::array<KeyRow, 31> kRows = {{
    {"PP", ValueKind::Text, F(SF::package_prefix_01)},
    {"PS", ValueKind::Text, F(SF::package_suffix_01)},
    {"TK1P", ValueKind::Text, F(SF::tk1_prefix_01)},
    {"TK1S", ValueKind::Text, F(SF::tk1_suffix_01)},
    {"TK2P", ValueKind::Text, F(SF::tk2_prefix_01)},
    {"TK2S", ValueKind::Text, F(SF::tk2_suffix_01)},
    {"JIS2P", ValueKind::Text, F(SF::uxJisPrefix)},
    {"JIS2S", ValueKind::Text, F(SF::uxJisSuffix)},
    {"TK1M", ValueKind::List, L(SettingList::tk1_mode)},
    {"TK2M", ValueKind::List, L(SettingList::tk2_mode)},
    {"JIS2M", ValueKind::List, L(SettingList::jis2_mode)},
    {"OO", ValueKind::List, L(SettingList::output_order)},
    {"TK1SC", ValueKind::Unlimited, F(SF::tk1_sc)},
    {"TK1Len", ValueKind::Unlimited, F(SF::tk1_len)},
    {"TK2SC", ValueKind::Unlimited, F(SF::tk2_sc)},
    {"TK2Len", ValueKind::Unlimited, F(SF::tk2_len)},
    {"JIS2SC", ValueKind::Unlimited, F(SF::uxJisSC)},
    {"JIS2Len", ValueKind::Unlimited, F(SF::uxJisLen)},
    {"TK1SS", ValueKind::Sentinel, F(SF::tk1_ss)},
    {"TK1ES", ValueKind::Sentinel, F(SF::tk1_es)},
    {"TK2SS", ValueKind::Sentinel, F(SF::tk2_ss)},
    {"TK2ES", ValueKind::Sentinel, F(SF::tk2_es)},
    {"JIS2SS", ValueKind::Sentinel, F(SF::uxJisSS)},
    {"JIS2ES", ValueKind::Sentinel, F(SF::uxJisES)},
    {"TK1ErrMsg", ValueKind::Text, F(SF::txtTK1ErrMsg_01)},
    {"TK2ErrMsg", ValueKind::Text, F(SF::txtTK2ErrMsg_01)},
    {"JIS2ErrMsg", ValueKind::Text, F(SF::uxJisErrorMessage)},
    {"OKPrefix", ValueKind::Text, F(SF::txtOKPrefix_01)},
    {"FailedPrefix", ValueKind::Text, F(SF::txtFailedPrefix_01)},
    {"JIS2Prohibit", ValueKind::ReadMode, F(SF::uxJisStart)},
    {"L", ValueKind::Language, 0},
}};

const KeyRow* FindRow(std::string_view key) {
  for (const KeyRow& row : kRows) {
    if (row.key == key)
      return &row;
  }
  return nullptr;
}

// The first `limit` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t limit) {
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
      return (form.readMode == 0 ? "0" : "1") + form[SettingField::uxJisStart];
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
      if (row.target == L(SettingList::output_order))
        return "an output order must be -1 (none) or 0 to 5";
      return "a decode mode must be -1 (none), 0 (Disable), 1 (Required) or 2 (Enable)";
    case ValueKind::Language:
      return "the language must be 0 (English) or 1 (Others)";
    case ValueKind::ReadMode:
      return "the read mode must start with a digit (0 Lock Off, 1 Lock), followed by the start "
             "code";
    default:
      return {};
  }
}

// Applies one value; false on an error that ends the read.
bool Apply(const KeyRow& row, const std::string& value, SettingsForm& form) {
  switch (row.kind) {
    case ValueKind::Text:
      form.fields[static_cast<std::size_t>(row.target)] =
          FirstCharacters(value, kSettingTextMaxLength);
      return true;
    case ValueKind::Sentinel:
      form.fields[static_cast<std::size_t>(row.target)] =
          FirstCharacters(value, kSentinelMaxLength);
      return true;
    case ValueKind::Unlimited:
      form.fields[static_cast<std::size_t>(row.target)] = value;
      return true;
    case ValueKind::List: {
      const auto list = static_cast<SettingList>(row.target);
      const std::optional<int> index = ReadLeadingNumber(value);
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
      if (value.empty() || value[0] < '0' || value[0] > '9')
        return false;
      form.readMode = value[0] == '0' ? 0 : 1;
      // Choosing the option empties the start code before the file's start code is put in.
      form[SettingField::uxJisStart] = value.substr(1);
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
  for (const KeyRow& row : kRows) {
    if (row.kind != ValueKind::List && row.kind != ValueKind::Language &&
        row.target == static_cast<int>(field))
      return row.key;
  }
  return {};
}

std::string_view SettingFileKey(SettingList list) {
  for (const KeyRow& row : kRows) {
    if (row.kind == ValueKind::List && row.target == static_cast<int>(list))
      return row.key;
  }
  return {};
}

std::optional<std::vector<std::uint8_t>> WriteSettingFileBytes(const SettingsForm& form,
                                                               SettingFileProblem* problem) {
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
  for (std::string& field : form.fields) field.clear();
  const std::vector<std::span<const std::uint8_t>> fileLines = SplitLines(file);
  for (std::size_t i = 0; i < fileLines.size(); ++i) {
    const std::string text = codepage::ToUtf8(fileLines[i]);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
      continue;
    const KeyRow* row = FindRow(std::string_view(text).substr(0, colon));
    if (!row) {
      if (lines) {
        // The code page turns no other byte into a colon: the key's bytes end at the first one.
        const auto keyEnd = std::find(fileLines[i].begin(), fileLines[i].end(), ':');
        lines->unknownKeys.push_back(
            {i + 1, fileLines[i].first(static_cast<std::size_t>(keyEnd - fileLines[i].begin()))});
      }
      if (unknownKey)
        unknownKey();
      continue;
    }
    if (!Apply(*row, text.substr(colon + 1), form)) {
      if (stop)
        *stop = {i + 1, std::string(row->key), RuleOf(*row)};
      if (lines)
        lines->stopLine = fileLines[i];
      return false;
    }
    if (lines)
      lines->keyLines[std::string(row->key)] = i + 1;
  }
  return true;
}

}  // namespace krv
