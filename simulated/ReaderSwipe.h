// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simulated/ReaderModel.h"

namespace krv {

// A card for a simulated reader to read: each track's data as the card holds it between its
// sentinels, one byte per character in the reader's code page; nullopt for a blank track, on
// which nothing was recorded (or which cannot be read). An empty text is a track that holds its
// sentinels and no data.
struct TestCard {
  std::optional<std::string> track1, track2, jis2;
  bool operator==(const TestCard&) const = default;
};

enum class CardTrack { Track1, Track2, Jis2 };

// Stands in for a card wherever none is given, so that a swipe can be tried on any reader: a
// test card number on both ISO tracks, with a name on Track 1 and no JIS II track.
TestCard DefaultTestCard();

// What a track of that kind holds between its sentinels at most: 76, 37 and 69 characters.
std::size_t CardTrackCapacity(CardTrack track);

// Why `data` cannot be on a track of that kind, in words for a message that follows the field's
// name ("holds ..."); nullopt when it can. A card holds on Track 1 the codes 32 to 95, on Track 2
// the codes 48 to 63, on a JIS II track the codes 32 to 126, and on none of them more than its
// capacity; a test card that no card could be would make a swipe show what no reader types.
std::optional<std::string> CardTrackProblem(CardTrack track, std::string_view data);

// What the reader types for one swipe of `card`, from what it keeps: the record, the thirteen
// texts (the read-mode string is not used) and nothing else. A real reader's order is its
// firmware's own; this is the simulation's, in the order an operator reads the settings:
//
//   1. the package prefix;
//   2. each track whose decode mode is not "Disable", in the record's output order: the track's
//      prefix, then either its start sentinel, its data and its end sentinel, or, for a blank
//      track, its error message in their place; then the track's suffix;
//   3. the "Succeed" text, or the "Failed" text when a track whose decode mode is "Required" is
//      blank or when no track was read at all (a blank card, or every track disabled);
//   4. the package suffix.
//
// The data is the part the record's SC and Len give: from character SC (counted from 1, 0 taken
// as 1) at most Len characters. A sentinel of code 0 is typed as nothing. A decode mode other
// than 0 (Disable) and 1 (Required) reads the track as "Enable" does, and an output order past
// the list's six is taken as the first, TK1-TK2-JIS2.
//
// Enter is typed only where a text asks for it: a CR LF in a text, which is what "<CR>" is sent
// as, is typed as one Enter, code 13; the factory package suffix thus ends each swipe with
// Enter. Every other byte is part of the text as the reader keeps it, also those the reader's
// key table cannot type: what reaches the host is decided by the table, not here.
std::string SwipeText(const ReaderModel& reader, const TestCard& card);

}  // namespace krv
