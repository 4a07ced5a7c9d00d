// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LayoutCheck.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "notation/CodePage.h"
#include "notation/FieldEditing.h"
#include "notation/KeyNotation.h"
#include "settings/ReaderConfig.h"
#include "settings/StringSettings.h"

namespace krv {
namespace {

// The standard magnetic-stripe character sets, as the reader types a card's data.
struct CardCharacterSet {
  SettingList mode;
  std::uint8_t first;
  std::uint8_t last;
  const char* place;
};
constexpr CardCharacterSet kCardSets[] = {
    {SettingList::Track1DecodeMode, 32, 95, "card data of Track 1"},
    {SettingList::Track2DecodeMode, 48, 63, "card data of Track 2"},
};
constexpr int kDecodeModeDisable = 0;

constexpr std::uint8_t kFirstPastTable = 128;  // the tables fill entries 0 to 127 only

bool IsControl(std::uint8_t code) {
  return code < 32 || code == 127;
}

struct Occurrence {
  std::uint8_t code;
  std::string place;
};

// The characters the reader may type, each once per place, in the order they are met.
class OutputCharacters {
 public:
  void Add(std::uint8_t code, const std::string& place) {
    if (!IsControl(code) && seen_.insert({place, code}).second)
      list_.push_back({code, place});
  }
  // A text as the reader receives it. A character the code page cannot hold never reaches the
  // reader: sending the text fails, and that is reported where it is sent.
  void AddReaderText(std::string_view displayText, const std::string& place) {
    std::string readerText;
    DisplayToReaderText(displayText, readerText);
    std::optional<std::u32string> characters = codepage::DecodeUtf8(readerText);
    if (!characters)
      return;
    if (characters->size() > kMaxStringSettingLength)
      characters->resize(kMaxStringSettingLength);
    for (const char32_t c : *characters) {
      if (const std::optional<std::uint8_t> code = codepage::ToByte(c))
        Add(*code, place);
    }
  }
  const std::vector<Occurrence>& list() const { return list_; }

 private:
  std::vector<Occurrence> list_;
  std::set<std::pair<std::string, std::uint8_t>> seen_;
};

OutputCharacters CharactersOf(const SettingsForm& form) {
  OutputCharacters output;
  for (int index = 0; index < static_cast<int>(kSettingTextFieldCount); ++index) {
    const SettingField field = SettingTextField(index);
    output.AddReaderText(form[field], DescribeSettingField(field));
  }
  for (int f = static_cast<int>(SettingField::Track1StartSentinel);
       f <= static_cast<int>(SettingField::Jis2EndSentinel); ++f) {
    const auto field = static_cast<SettingField>(f);
    const std::optional<std::uint8_t> code = SentinelCode(form[field]);
    if (code && *code != 0)  // 0: the box is empty and the reader types no sentinel
      output.Add(*code, DescribeSettingField(field));
  }
  output.AddReaderText(form[SettingField::Jis2StartCode],
                       DescribeSettingField(SettingField::Jis2StartCode));
  for (const CardCharacterSet& set : kCardSets) {
    if (form[set.mode] == kDecodeModeDisable || form[set.mode] == kNoSelection)
      continue;
    for (unsigned code = set.first; code <= set.last; ++code)
      output.Add(static_cast<std::uint8_t>(code), set.place);
  }
  return output;
}

std::string ShownCharacter(std::uint8_t code) {
  if (code == ' ')
    return "<SP>";
  const char32_t character = codepage::ToChar(code);
  // The five bytes the code page leaves undefined are control characters no box can show.
  if (character >= 0x80 && character < 0xA0) {
    std::string token;
    for (const char16_t unit : HexToken(code)) token += static_cast<char>(unit);
    return token;
  }
  return codepage::EncodeUtf8(std::u32string(1, character));
}

}  // namespace

std::vector<LayoutProblem> CheckLayout(const SettingsForm& form, const KeyMapTable& table) {
  std::vector<LayoutProblem> problems;
  // The first character met with each entry: a later, different character with the same entry
  // reaches the host as that one.
  std::map<std::pair<std::uint8_t, std::uint8_t>, const Occurrence*> firstWithEntry;
  const OutputCharacters output = CharactersOf(form);
  for (const Occurrence& occurrence : output.list()) {
    const std::size_t entry = 2u * occurrence.code;
    if (occurrence.code >= kFirstPastTable || table[entry + 1] == 0) {
      problems.push_back(
          {LayoutProblem::Kind::NoKey, ShownCharacter(occurrence.code), occurrence.place, {}, {}});
      continue;
    }
    const auto [first, isFirst] =
        firstWithEntry.emplace(std::make_pair(table[entry], table[entry + 1]), &occurrence);
    if (!isFirst && first->second->code != occurrence.code) {
      problems.push_back({LayoutProblem::Kind::SameKey, ShownCharacter(occurrence.code),
                          occurrence.place, ShownCharacter(first->second->code),
                          first->second->place});
    }
  }
  return problems;
}

std::string LayoutNote(const LayoutProblem& problem) {
  const std::string subject = "Note: \"" + problem.character + "\" in \"" + problem.place + "\" ";
  if (problem.kind == LayoutProblem::Kind::NoKey)
    return subject + "has no key in the chosen layout.";
  return subject + "is typed with the same key as \"" + problem.otherCharacter + "\" in \"" +
         problem.otherPlace + "\" in the chosen layout.";
}

}  // namespace krv
