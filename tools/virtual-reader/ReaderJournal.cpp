// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/virtual-reader/ReaderJournal.h"

#include <charconv>

namespace krv {
namespace {

// Turns a journal entry into one line of text and back. After the direction prefix come two
// lowercase hex digits per byte, high half first, so a Set of bytes 13 and 58 becomes "set 0d3a".
constexpr std::string_view kSet = "set ";
constexpr std::string_view kGet = "get ";

}  // namespace

std::string FormatJournalLine(const JournalEntry& entry) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line(entry.direction == JournalEntry::Direction::Set ? kSet : kGet);
  for (const std::uint8_t byte : entry.data) {
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0x0F];
  }
  return line;
}

std::optional<JournalEntry> ParseJournalLine(std::string_view line) {
  JournalEntry entry;
  if (line.starts_with(kSet)) {
    entry.direction = JournalEntry::Direction::Set;
  } else if (line.starts_with(kGet)) {
    entry.direction = JournalEntry::Direction::Get;
  } else {
    return std::nullopt;
  }
  // Both prefixes are four characters long, so one length serves either. Nothing after the prefix
  // gives an entry with empty data.
  line.remove_prefix(kSet.size());
  if (line.size() % 2 != 0)
    return std::nullopt;
  for (std::size_t i = 0; i < line.size(); i += 2) {
    std::uint8_t byte = 0;
    const auto [end, error] = std::from_chars(line.data() + i, line.data() + i + 2, byte, 16);
    // For a pair like "4g", from_chars succeeds after one digit, and only the end check rejects
    // it.
    if (error != std::errc() || end != line.data() + i + 2)
      return std::nullopt;
    entry.data.push_back(byte);
  }
  return entry;
}

}  // namespace krv
