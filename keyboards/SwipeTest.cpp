// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/SwipeTest.h"

#include <algorithm>

#include "keyboards/Typing.h"
#include "notation/CodePage.h"
#include "settings/StringSettings.h"

namespace krv {
namespace {

constexpr char32_t kCarriageReturn = 13;

constexpr std::size_t kMostDifferenceLines = 100;

std::string Quoted(std::u32string_view characters) {
  return "'" + ShownCharacters(characters) + "'";
}

// Without this computer's keyboard the differences can still be shown, only not explained.
std::string PlainDifference(const SwipeDifference& difference) {
  const std::u32string expected(1, difference.expected);
  const std::u32string arrived(1, difference.arrived);
  if (difference.expected == 0)
    return Quoted(arrived) + " arrived where nothing was expected";
  if (difference.arrived == 0)
    return Quoted(expected) + " did not arrive";
  return Quoted(expected) + " arrived as " + Quoted(arrived);
}

}  // namespace

std::u32string EveryPrintableCharacter() {
  std::u32string characters;
  for (char32_t c = 32; c < 127; ++c) characters += c;
  return characters;
}

bool WriteEveryPrintableCharacter(DeviceLink& usb) {
  const auto& settings = StringSettings();
  const auto prefix = std::find_if(settings.begin(), settings.end(), [](const auto& setting) {
    return setting.field == SettingField::PackagePrefix;
  });
  return prefix != settings.end() &&
         WriteStringSetting(usb, prefix->index, codepage::EncodeUtf8(EveryPrintableCharacter()));
}

std::u32string CharactersOfShown(std::u32string_view shown) {
  const auto hexDigit = [](char32_t c) -> int {
    if (c >= '0' && c <= '9')
      return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
      return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
      return static_cast<int>(c - 'a' + 10);
    return -1;
  };
  std::u32string characters;
  for (std::size_t i = 0; i < shown.size();) {
    const std::u32string_view rest = shown.substr(i);
    if (rest.starts_with(U"<CR>")) {
      characters += kCarriageReturn;
      i += 4;
    } else if (rest.starts_with(U"<SP>")) {
      characters += U' ';
      i += 4;
    } else if (rest.size() >= 6 && rest.starts_with(U"<0x") && rest[5] == U'>' &&
               hexDigit(rest[3]) >= 0 && hexDigit(rest[4]) >= 0) {
      characters += static_cast<char32_t>(hexDigit(rest[3]) * 16 + hexDigit(rest[4]));
      i += 6;
    } else {
      characters += shown[i];
      ++i;
    }
  }
  return characters;
}

std::vector<std::string> SwipeTestReport(const SwipeTestCase& test) {
  std::vector<std::string> lines;
  lines.push_back("Arrived: " + ShownCharacters(test.arrived));
  if (test.expected.empty()) {
    lines.push_back(
        "Nothing to compare with: type or paste what the test card holds into \"Expected\".");
    return lines;
  }
  lines.push_back("Expected: " + ShownCharacters(test.expected));

  const KeyboardLayout noKeyboard;
  const KeyboardLayout& layout = test.keyboard ? *test.keyboard : noKeyboard;
  std::vector<SwipeDifference> differences;
  if (!test.expectedIsStart) {
    differences = ExplainSwipe(test.expected, test.arrived, test.table, layout);
  } else {
    // Where the expected characters end in what arrived is not known: a dead key may have
    // swallowed one, a Space may have come out beside one. Of the starts of nearly the expected
    // length, the one that differs least is theirs, the nearest to the expected length on a tie;
    // the rest is the card's.
    constexpr std::size_t kSlack = 8;
    const std::size_t length = test.expected.size();
    const std::size_t shortest = length > kSlack ? length - kSlack : 0;
    const std::size_t longest = std::min(test.arrived.size(), length + kSlack);
    std::size_t bestDistance = 0;
    for (std::size_t cut = std::min(shortest, longest); cut <= longest; ++cut) {
      std::vector<SwipeDifference> candidate =
          ExplainSwipe(test.expected, test.arrived.substr(0, cut), test.table, layout);
      const std::size_t distance = cut > length ? cut - length : length - cut;
      if (cut == std::min(shortest, longest) || candidate.size() < differences.size() ||
          (candidate.size() == differences.size() && distance < bestDistance)) {
        differences = std::move(candidate);
        bestDistance = distance;
      }
    }
  }
  const std::string against =
      test.tableSource +
      (test.keyboard ? ", this computer's keyboard \"" + test.keyboardName + "\"" : std::string());
  if (differences.empty()) {
    lines.push_back("Every character arrived as expected (" + against + ").");
    return lines;
  }
  const std::size_t count = differences.size();
  lines.push_back(std::to_string(count) + (count == 1 ? " character" : " characters") +
                  " did not arrive as expected (" + against + "):");
  if (!test.keyboard) {
    lines.push_back("This computer's keyboard could not be read (" + test.keyboardProblem +
                    "): the differences are shown without their causes.");
  }
  // Text pasted into the box by mistake may differ everywhere; a list the operator cannot read
  // would only keep the window busy.
  const std::size_t listed = lines.size();
  for (std::size_t i = 0; i < differences.size(); ++i) {
    if (lines.size() - listed == kMostDifferenceLines) {
      lines.push_back("... and more: the rest is not listed.");
      break;
    }
    const SwipeDifference& difference = differences[i];
    // A run of characters that came from nowhere (a prefix the operator did not expect, say) is
    // one line, not one per character.
    if (difference.expected == 0) {
      std::u32string run(1, difference.arrived);
      while (i + 1 < differences.size() && differences[i + 1].expected == 0 &&
             differences[i + 1].position == difference.position) {
        run += differences[++i].arrived;
      }
      if (run.size() > 1) {
        lines.push_back(Quoted(run) + " arrived where nothing was expected");
        continue;
      }
    }
    std::string line = test.keyboard ? difference.explanation : PlainDifference(difference);
    if (difference.expected != 0) {
      const std::string character = codepage::EncodeUtf8(std::u32string(1, difference.expected));
      if (std::find(test.knownUntypable.begin(), test.knownUntypable.end(), character) !=
          test.knownUntypable.end()) {
        line += " (the layout check named it when the table was sent)";
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace krv
