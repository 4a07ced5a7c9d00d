// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "settings/KeyMapTable.h"
#include "settings/SettingsForm.h"

namespace krv {

// A character the reader may have to type that the layout table cannot type as itself.
struct LayoutProblem {
  enum class Kind {
    NoKey,    // its entry has no key (usage 0), or it lies past the 128 entries a table fills
    SameKey,  // its entry is that of another character the reader may type
  };
  Kind kind = Kind::NoKey;
  std::string character;  // as the window shows it: "€", "<SP>"
  std::string place;      // in the operator's words: "General, Package: Prefix"
  // SameKey: the character it is typed as, and the first place that one occurs.
  std::string otherCharacter;
  std::string otherPlace;
  bool operator==(const LayoutProblem&) const = default;
};

// Every character the reader may type with these settings, checked against the table Update
// would send: the thirteen texts as the reader receives them, the six sentinels, the start code,
// and the character set of each ISO track that is read (card data "of Track 1", "of Track 2").
// Control characters are left out, since the reader types them its own way, and so is the JIS II
// card data, whose set is the reader's own. One problem per character and place, in the order of
// the places and of the characters within them.
std::vector<LayoutProblem> CheckLayout(const SettingsForm& form, const KeyMapTable& table);

// One line for the operator, without a line break:
// Note: "€" in "General, Package: Prefix" has no key in the chosen layout.
std::string LayoutNote(const LayoutProblem& problem);

}  // namespace krv
