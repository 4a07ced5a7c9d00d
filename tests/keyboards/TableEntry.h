// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include "settings/KeyMapTable.h"

namespace krv::test {

// One entry of a reader's layout table, compared and printed as a pair.
struct TableEntry {
  int modifier;
  int usage;
  bool operator==(const TableEntry&) const = default;
};

inline void PrintTo(const TableEntry& e, std::ostream* os) {
  *os << e.modifier << ", 0x" << std::hex << e.usage << std::dec;
}

inline TableEntry EntryOf(const KeyMapTable& table, char32_t character) {
  return {table[2 * character], table[2 * character + 1]};
}

}  // namespace krv::test
