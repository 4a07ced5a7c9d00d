// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated/ReaderSwipe.h"

#include <algorithm>
#include <array>
#include <vector>

#include "settings/ReaderConfig.h"
#include "settings/SettingsForm.h"

namespace krv {
namespace {

// One track's settings, named as the window names them so that the record's layout and the
// strings' numbers stay decided in settings/ alone.
struct TrackSettings {
  std::string_view name;  // as in the output order's choices
  SettingList mode;
  SettingField startSentinel, endSentinel, startCharacter, length;
  SettingField prefix, suffix, errorMessage;
  // A pointer to member, so that SwipeText can fetch any track's data from a card in one loop.
  std::optional<std::string> TestCard::*data;
};

constexpr std::array<TrackSettings, 3> kTracks = {{
    {"TK1", SettingList::Track1DecodeMode, SettingField::Track1StartSentinel,
     SettingField::Track1EndSentinel, SettingField::Track1StartCharacter,
     SettingField::Track1Length, SettingField::Track1Prefix, SettingField::Track1Suffix,
     SettingField::Track1ErrorMessage, &TestCard::track1},
    {"TK2", SettingList::Track2DecodeMode, SettingField::Track2StartSentinel,
     SettingField::Track2EndSentinel, SettingField::Track2StartCharacter,
     SettingField::Track2Length, SettingField::Track2Prefix, SettingField::Track2Suffix,
     SettingField::Track2ErrorMessage, &TestCard::track2},
    {"JIS2", SettingList::Jis2DecodeMode, SettingField::Jis2StartSentinel,
     SettingField::Jis2EndSentinel, SettingField::Jis2StartCharacter, SettingField::Jis2Length,
     SettingField::Jis2Prefix, SettingField::Jis2Suffix, SettingField::Jis2ErrorMessage,
     &TestCard::jis2},
}};

constexpr std::uint8_t kDisable = 0;
constexpr std::uint8_t kRequired = 1;

struct CardCharacters {
  // Both ends are inclusive.
  std::uint8_t first, last;
  std::size_t capacity;
  const char* name;
};

// ISO Track 1 is 6-bit alphanumeric, Track 2 4-bit numeric (with its five symbols); a JIS II track
// is read here as 7-bit text. Capacities are the characters between the sentinels.
CardCharacters CharactersOf(CardTrack track) {
  switch (track) {
    case CardTrack::Track1:
      return {32, 95, 76, "Track 1"};
    case CardTrack::Track2:
      return {48, 63, 37, "Track 2"};
    case CardTrack::Jis2:
      return {32, 126, 69, "a JIS II track"};
  }
  // Reached only by a value outside the enumeration; its capacity of 0 makes CardTrackProblem
  // refuse any data but an empty text.
  return {0, 0, 0, ""};
}

// A source's position in RecordSources is also its byte's position in the record. Both kind and
// target must match, because targets are plain integers cast from different enumerations and the
// same number can occur in each. A setting without a source yields 0, which callers take as
// Disable or as no sentinel.
std::uint8_t RecordByte(const ReaderModel& reader, RecordSource::Kind kind, int target) {
  const auto& sources = RecordSources();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].kind == kind && sources[i].target == target)
      return reader.record[i];
  }
  return 0;
}

std::uint8_t ListValue(const ReaderModel& reader, SettingList list) {
  return RecordByte(reader, RecordSource::Kind::List, static_cast<int>(list));
}

std::uint8_t SentinelValue(const ReaderModel& reader, SettingField field) {
  return RecordByte(reader, RecordSource::Kind::Sentinel, static_cast<int>(field));
}

std::uint8_t NumberValue(const ReaderModel& reader, SettingField field) {
  return RecordByte(reader, RecordSource::Kind::Number, static_cast<int>(field));
}

// A text the reader keeps, as typed: each CR LF is one press of Enter.
std::string Typed(const ReaderModel& reader, SettingField text) {
  // The field's enumerator value serves directly as the string number, so only fields whose value
  // is below the number of strings may be passed.
  const std::string& kept = reader.strings[static_cast<std::size_t>(text)];
  std::string typed;
  typed.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    typed += kept[i];
    // Skips the LF only when it directly follows a CR, so CR CR LF becomes two CRs and a lone LF
    // stays. The size test keeps a CR at the very end from looking past the text.
    if (kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n')
      ++i;
  }
  return typed;
}

void AddSentinel(std::uint8_t code, std::string& text) {
  // Code 0 means no sentinel; appending it would put a zero byte into the typed text.
  if (code != 0)
    text += static_cast<char>(code);
}

// The tracks in the order the output-order choice names them ("TK2-JIS2-TK1").
std::vector<const TrackSettings*> OutputOrder(std::uint8_t value) {
  const auto choices = SettingListChoices(SettingList::OutputOrder);
  // The value is a raw record byte, up to 255, so it is checked before it indexes the choices.
  std::string_view choice = choices[value < choices.size() ? value : 0];
  std::vector<const TrackSettings*> order;
  // Cuts one name off the front per turn: "TK2-JIS2-TK1" gives "TK2" and leaves "JIS2-TK1". The
  // last name has no dash, so the remainder becomes empty and the loop ends. The pointers stay
  // valid because kTracks has static storage.
  while (!choice.empty()) {
    const std::size_t dash = choice.find('-');
    const std::string_view name = choice.substr(0, dash);
    for (const TrackSettings& track : kTracks) {
      if (track.name == name)
        order.push_back(&track);
    }
    choice = dash == std::string_view::npos ? std::string_view() : choice.substr(dash + 1);
  }
  return order;
}

}  // namespace

TestCard DefaultTestCard() {
  // The Track 2 text is 16 digits, "=" and 20 digits: 37 characters, exactly that track's
  // capacity, so lengthening it would make CardTrackProblem reject it.
  return {"B4111111111111111^TEST/CARD^30121010000000000000",
          "4111111111111111=30121010000000000000", std::nullopt};
}

std::size_t CardTrackCapacity(CardTrack track) {
  return CharactersOf(track).capacity;
}

std::optional<std::string> CardTrackProblem(CardTrack track, std::string_view data) {
  const CardCharacters set = CharactersOf(track);
  if (data.size() > set.capacity)
    return "is longer than " + std::to_string(set.capacity) + " characters";
  for (std::size_t i = 0; i < data.size(); ++i) {
    // char may be signed, so without the cast a byte such as 233 could compare as negative and be
    // reported under the wrong code. On Track 2, "12A" is reported as code 65 at position 3.
    const auto code = static_cast<std::uint8_t>(data[i]);
    if (code < set.first || code > set.last) {
      // By its code alone: a control character must not reach a message as itself.
      return "holds character code " + std::to_string(code) + " at position " +
             std::to_string(i + 1) + ", which " + set.name + " cannot hold (codes " +
             std::to_string(set.first) + " to " + std::to_string(set.last) + ")";
    }
  }
  return std::nullopt;
}

std::string SwipeText(const ReaderModel& reader, const TestCard& card) {
  std::string text = Typed(reader, SettingField::PackagePrefix);
  bool failed = false;
  bool anyRead = false;
  for (const TrackSettings* track : OutputOrder(ListValue(reader, SettingList::OutputOrder))) {
    const std::uint8_t mode = ListValue(reader, track->mode);
    // A disabled track adds nothing, not even its prefix or suffix, and is never counted as a
    // failure by itself.
    if (mode == kDisable)
      continue;
    text += Typed(reader, track->prefix);
    if (const std::optional<std::string>& data = card.*(track->data)) {
      // Taking 0 as 1 also keeps first - 1 from wrapping round to a huge offset.
      const std::size_t first =
          std::max<std::size_t>(NumberValue(reader, track->startCharacter), 1);
      AddSentinel(SentinelValue(reader, track->startSentinel), text);
      // substr throws when it starts beyond the end, so a start character past the data types no
      // data, though the sentinels still appear. With start 3 and length 4, "12345678" gives
      // "3456".
      if (first <= data->size())
        text += data->substr(first - 1, NumberValue(reader, track->length));
      AddSentinel(SentinelValue(reader, track->endSentinel), text);
      // Counts as read even when the data is empty or the chosen part of it is.
      anyRead = true;
    } else {
      text += Typed(reader, track->errorMessage);
      // Once set, the failure stays, whatever later tracks give. A blank track in another mode
      // types its error message but does not fail the swipe if some other track was read.
      failed = failed || mode == kRequired;
    }
    text += Typed(reader, track->suffix);
  }
  // Covers the cases the loop cannot flag: every track disabled, or only blank tracks of which
  // none is required.
  failed = failed || !anyRead;
  text += Typed(reader, failed ? SettingField::FailedDelimiter : SettingField::SucceedDelimiter);
  text += Typed(reader, SettingField::PackageSuffix);
  return text;
}

}  // namespace krv
