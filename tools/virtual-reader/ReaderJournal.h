// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The journal is how a test sees what reached the virtual reader through the kernel: one line
// per report, "set " or "get " and the report's data bytes in hex, as the device sent or received
// them (no report-ID byte).
struct JournalEntry {
  enum class Direction { Set, Get };
  Direction direction = Direction::Set;
  std::vector<std::uint8_t> data;
  bool operator==(const JournalEntry&) const = default;
};

std::string FormatJournalLine(const JournalEntry& entry);
// nullopt for a line that is not a journal entry.
std::optional<JournalEntry> ParseJournalLine(std::string_view line);

}  // namespace krv
