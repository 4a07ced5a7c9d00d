// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingFields.h"

#include <algorithm>
#include <tuple>

#include "device/FeatureReport.h"
#include "settings/ReaderConfig.h"

namespace krv {
namespace {

// Each field in the table once, each string setting and each record byte taken by exactly one
// field or list: a row copied and not fully edited would send two fields to one place.
constexpr bool EveryPlaceTakenOnce() {
  std::array<int, kSettingFieldCount> fields{};
  std::array<int, kStringSettingCount> strings{};
  std::array<int, std::tuple_size_v<ReaderConfig>> recordBytes{};
  for (const SettingFieldInfo& info : kSettingFieldTable) {
    // The counters are indexed straight from the table, so a number outside its array is no
    // constant expression and stops the build here as well.
    ++fields[static_cast<std::size_t>(info.field)];
    if (IsStringSetting(info.kind))
      ++strings[static_cast<std::size_t>(info.sentAs)];
    else
      ++recordBytes[static_cast<std::size_t>(info.sentAs)];
  }
  // Lists share the record with the boxes: they take bytes 0, 1, 2 and 9, the sentinels 3 to 8 and
  // the numbers 10 to 15.
  for (const SettingListInfo& info : kSettingListTable)
    ++recordBytes[static_cast<std::size_t>(info.recordByte)];
  const auto once = [](const auto& counts) {
    return std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; });
  };
  return once(fields) && once(strings) && once(recordBytes);
}
static_assert(EveryPlaceTakenOnce());

// ListInfo indexes the list table by the enum's value without searching, so a row out of order
// would give one list another's key and record byte.
constexpr bool ListsInTheirOrder() {
  for (std::size_t i = 0; i < kSettingListTable.size(); ++i) {
    if (kSettingListTable[i].list != static_cast<SettingList>(i))
      return false;
  }
  return true;
}
static_assert(ListsInTheirOrder());

std::string Describe(SettingTab tab, std::string_view row, std::string_view column) {
  return std::string(SettingTabTitle(tab)) + ", " + std::string(row) + ": " + std::string(column);
}

}  // namespace

std::string_view SettingTabTitle(SettingTab tab) {
  static constexpr std::array<std::string_view, kSettingTabCount> kTitles = {
      "General", "ISO Tracks", "JIS2 Tracks"};
  return kTitles[static_cast<std::size_t>(tab)];
}

std::string_view SettingFieldName(SettingField field) {
  return FieldInfo(field).name;
}

SettingField SettingTextField(int stringIndex) {
  // The kind must match too, since a box can carry a text's number: 8 is both the Succeed
  // delimiter's string and the JIS2 end sentinel's record byte. The result is read without a test
  // for the end, so the index must be 0 to 12; 13 belongs to the start code, which is no Text row.
  const auto* text = std::find_if(
      kSettingFieldTable.begin(), kSettingFieldTable.end(), [stringIndex](const auto& info) {
        return info.kind == FieldKind::Text && info.sentAs == stringIndex;
      });
  return text->field;
}

int SettingListItemCount(SettingList list) {
  return static_cast<int>(SettingListChoices(list).size());
}

// A choice's position is the value the form and the settings file hold, so reordering the choices
// changes what saved files mean. The arrays are static, which keeps the returned span valid.
std::span<const std::string_view> SettingListChoices(SettingList list) {
  static constexpr std::string_view kDecodeModes[] = {"Disable", "Required", "Enable"};
  static constexpr std::string_view kOutputOrders[] = {"TK1-TK2-JIS2", "TK1-JIS2-TK2",
                                                       "TK2-TK1-JIS2", "TK2-JIS2-TK1",
                                                       "JIS2-TK1-TK2", "JIS2-TK2-TK1"};
  if (list == SettingList::OutputOrder)
    return kOutputOrders;
  return kDecodeModes;
}

std::string_view SettingListName(SettingList list) {
  return ListInfo(list).name;
}

std::string DescribeSettingField(SettingField field) {
  const SettingFieldInfo& info = FieldInfo(field);
  return Describe(info.tab, info.row, info.column);
}

std::string DescribeSettingList(SettingList list) {
  const SettingListInfo& info = ListInfo(list);
  return Describe(info.tab, info.row, info.column);
}

}  // namespace krv
