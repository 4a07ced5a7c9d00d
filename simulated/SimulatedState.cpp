// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated/SimulatedState.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "device/DeviceLink.h"
#include "device/FeatureReport.h"
#include "files/FileBytes.h"
#include "files/FileLock.h"
#include "notation/CodePage.h"
#include "notation/HexText.h"

namespace krv {
namespace {

using Json = nlohmann::ordered_json;

// A mistake in the state file, found while building the host: where and what.
struct StateError {
  // The place in the file, such as readers[0].card.track1. It starts the sentence shown to the
  // user.
  std::string where;
  // Goes on from the place after a space, so it is worded as "must be a list", without a capital
  // or a full stop.
  std::string what;
};

[[noreturn]] void Bad(const std::string& where, const std::string& what) {
  // StateError is not a std::exception, so it needs the handler of its own in Parse, which adds
  // the file's path and the advice. Code that calls these helpers from elsewhere must catch it
  // too.
  throw StateError{where, what};
}

// The names a state file gives the calls that can fail. They are the file's and its users', and
// stay as they were written when the host still made each Windows call on its own: the event,
// the interface set, the attributes, the preparsed data and the capabilities.
const std::map<std::string, HidCall, std::less<>>& CallNames() {
  // Close, ListingEnd and ReleaseDescriptor have no name here, as the host takes no injected
  // failure for them; ParseFailOnCall refuses a name that is not in the table.
  static const std::map<std::string, HidCall, std::less<>> names = {
      {"CreateEvent", HidCall::StartLink},
      {"OpenInterfaceSet", HidCall::ListInterfaces},
      {"InterfaceAt", HidCall::InterfaceAt},
      {"Open", HidCall::Open},
      {"Attributes", HidCall::Ids},
      {"GetPreparsedData", HidCall::ReadDescriptor},
      {"FeatureReportByteLength", HidCall::ReadLength},
      {"SetFeature", HidCall::SetFeature},
      {"GetFeature", HidCall::GetFeature},
  };
  return names;
}

// The calls made on one reader's own handle, which a fault of that reader alone can take.
bool IsReaderCall(HidCall call) {
  // These are the kinds SimulatedFaults asks about. A fault of another kind, set on a reader,
  // would never be counted down, so ParseFailOnCall turns it away.
  switch (call) {
    case HidCall::Open:
    case HidCall::Ids:
    case HidCall::ReadDescriptor:
    case HidCall::ReadLength:
    case HidCall::SetFeature:
    case HidCall::GetFeature:
      return true;
    default:
      return false;
  }
}

// A misspelt field would otherwise be ignored without a word, and a test would quietly test
// nothing.
void CheckFields(const Json& object, const std::string& where,
                 std::initializer_list<std::string_view> known) {
  // Checked first, because the items of a list would come with their indexes as keys and be
  // reported as unknown fields.
  if (!object.is_object())
    Bad(where, "must be an object");
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end())
      Bad(where, "unknown field \"" + key + "\"");
  }
}

unsigned Count(const Json& value, const std::string& where, unsigned largest = 1'000'000'000) {
  // The type is tested before the value is taken, as the conversion would throw a library error
  // for a text. 3.0 is refused because it is not an integer in JSON, and a number too large for
  // long long turns negative and is refused as well.
  if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > largest)
    Bad(where, "must be a whole number from 0 to " + std::to_string(largest));
  return value.get<unsigned>();
}

bool Flag(const Json& object, const char* key, bool fallback, const std::string& where) {
  if (!object.contains(key))
    return fallback;
  // No conversion is made: 0, 1 and "true" are refused, where only a field left out gives the
  // fallback.
  if (!object[key].is_boolean())
    Bad(where + "." + key, "must be true or false");
  return object[key].get<bool>();
}

// A number or a list of numbers, each 1 or more.
std::vector<unsigned> Counts(const Json& value, const std::string& where) {
  std::vector<unsigned> counts;
  // A single number is wrapped in a list, so 3 and [3] go the same way. An empty list passes and
  // gives no counts.
  for (const Json& n : value.is_array() ? value : Json::array({value})) {
    const unsigned count = Count(n, where);
    // Countdowns treat 0 as already spent, so a 0 here would never have an effect.
    if (count == 0)
      Bad(where, "counts from 1");
    counts.push_back(count);
  }
  return counts;
}

std::vector<unsigned> OptionalCounts(const Json& object, const char* key,
                                     const std::string& where) {
  // A field left out gives an empty list, which means that the event does not happen.
  return object.contains(key) ? Counts(object[key], where + "." + key) : std::vector<unsigned>();
}

// Texts in the file are what the reader keeps, one Windows-1252 character per byte.
std::string ReaderBytes(const Json& value, const std::string& where, std::size_t longest) {
  if (!value.is_string())
    Bad(where, "must be a text");
  const std::optional<std::vector<std::uint8_t>> bytes =
      codepage::FromUtf8(value.get<std::string>());
  if (!bytes)
    Bad(where, "holds a character outside Windows-1252");
  // Measured after the conversion, so the limit is in the reader's bytes: "é" counts as 1, though
  // it takes two bytes in the file.
  if (bytes->size() > longest)
    Bad(where, "is longer than " + std::to_string(longest) + " characters");
  return std::string(bytes->begin(), bytes->end());
}

// Exactly `length` bytes written as hex digits, as the virtual reader takes its record.
std::optional<std::vector<std::uint8_t>> HexBytes(const Json& value, std::size_t length) {
  // The length must match exactly, so a 16-byte record needs 32 digits; spaces or a prefix make it
  // fail.
  if (!value.is_string() || value.get<std::string>().size() != 2 * length)
    return std::nullopt;
  const std::string hex = value.get<std::string>();
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char* first = hex.data() + 2 * i;
    const auto [end, error] = std::from_chars(first, first + 2, bytes[i], 16);
    // The end must be checked as well as the error: of "7G" the 7 is read without an error, but
    // the parser stops one character early.
    if (error != std::errc() || end != first + 2)
      return std::nullopt;
  }
  return bytes;
}

// A path names an interface as the system would, in UTF-8 as written in the file; --device and
// every output take it as it is. Unlike the reader's texts it never goes to the reader.
std::string PathText(const Json& value, const std::string& where) {
  if (!value.is_string())
    Bad(where, "must be a text");
  std::string path = value.get<std::string>();
  constexpr std::size_t kLongest = 256;
  // Counts every byte that does not continue a UTF-8 character, which gives characters and not
  // bytes: "é" is C3 A9, and only C3 is counted.
  const auto characters = std::count_if(path.begin(), path.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  if (static_cast<std::size_t>(characters) > kLongest)
    Bad(where, "is longer than " + std::to_string(kLongest) + " characters");
  return path;
}

// The way back from ReaderBytes: the reader's bytes become UTF-8, since JSON text has to be that.
Json TextOf(const std::string& bytes) {
  return codepage::ToUtf8(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::uint16_t> HexNumber(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // All of the text must have been used, so "0x046d" is refused: parsing stops at the x. The wider
  // type leaves room to see that a value such as 1046d is beyond 16 bits.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

HidIds ParseIds(const Json& value, const std::string& where) {
  // Anything but a text ends in the same message as badly written IDs.
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  const std::size_t colon = text.find(':');
  // For "046d:c52b" this takes "046d" and the next step "c52b". Without a colon it takes the whole
  // text, and the missing product ID then refuses it.
  const std::optional<std::uint16_t> vendor = HexNumber(std::string_view(text).substr(0, colon));
  const std::optional<std::uint16_t> product =
      colon == std::string::npos ? std::nullopt
                                 : HexNumber(std::string_view(text).substr(colon + 1));
  if (!vendor || !product)
    Bad(where, "must be the vendor and product ID in hex, as \"046d:c52b\"");
  return {*vendor, *product};
}

SimulatedState::Access ParseAccess(const Json& object, const std::string& where) {
  static const std::map<std::string, SimulatedState::Access> kNames = {
      {"ok", SimulatedState::Access::Ok},
      {"denied", SimulatedState::Access::Denied},
      {"busy", SimulatedState::Access::Busy},
      {"failing", SimulatedState::Access::Failing}};
  if (!object.contains("access"))
    return SimulatedState::Access::Ok;
  const Json& value = object["access"];
  // A value that is not a text counts as an unknown name, so both give the one message that lists
  // the choices.
  const auto it = value.is_string() ? kNames.find(value.get<std::string>()) : kNames.end();
  if (it == kNames.end())
    Bad(where + ".access", "must be \"ok\", \"denied\", \"busy\" or \"failing\"");
  return it->second;
}

void ApplyAccess(SimulatedState::Access access, SimulatedInterface& device) {
  switch (access) {
    case SimulatedState::Access::Ok:
      break;
    // The host refuses both in the same way; they differ only in what CheckOpen tells the user.
    case SimulatedState::Access::Denied:
    case SimulatedState::Access::Busy:
      device.opensReadWrite = false;
      device.opensWithoutAccess = false;
      break;
    case SimulatedState::Access::Failing:
      // The interface still opens here, and the failure comes later, when its report length is
      // asked for.
      device.descriptorFails = true;
      break;
  }
}

// {"SetFeature": 3} or {"SetFeature": [3, 7]}: the third (and seventh) call of that kind fails.
std::map<HidCall, std::vector<unsigned>> ParseFailOnCall(const Json& value,
                                                         const std::string& where,
                                                         bool readerOnly) {
  if (!value.is_object())
    Bad(where, "must be an object such as {\"SetFeature\": 3}");
  std::map<HidCall, std::vector<unsigned>> failures;
  for (const auto& [name, counts] : value.items()) {
    const auto call = CallNames().find(name);
    // A reader's own list allows fewer names than the list for the whole host: "InterfaceAt" is
    // good in the second and refused in the first.
    if (call == CallNames().end() || (readerOnly && !IsReaderCall(call->second))) {
      Bad(where, "\"" + name + "\" is not a call that can fail here" +
                     (readerOnly ? " (a reader's own calls: Open, Attributes, GetPreparsedData, "
                                   "FeatureReportByteLength, SetFeature, GetFeature)"
                                 : ""));
    }
    failures[call->second] = Counts(counts, where + "." + name);
  }
  return failures;
}

std::shared_ptr<ReaderModel> ParseMemory(const Json& reader, const std::string& where) {
  // Starts from a fresh model, so each field missing from the file keeps the value a fresh reader
  // has.
  auto model = std::make_shared<ReaderModel>();
  if (reader.contains("firmware"))
    model->firmware = ReaderBytes(reader["firmware"], where + ".firmware", 128);
  if (reader.contains("record")) {
    const std::optional<std::vector<std::uint8_t>> record =
        HexBytes(reader["record"], model->record.size());
    if (!record)
      Bad(where + ".record", "must be the 16 record bytes as 32 hex digits");
    std::copy(record->begin(), record->end(), model->record.begin());
  }
  if (reader.contains("strings")) {
    const Json& strings = reader["strings"];
    if (!strings.is_array() || strings.size() > model->strings.size())
      Bad(where + ".strings", "must be a list of at most 14 texts");
    // Runs over all the reader's strings and not just those listed: a list of 3 fills the first
    // three and clears the other eleven.
    for (std::size_t i = 0; i < model->strings.size(); ++i) {
      model->strings[i] =
          i < strings.size()
              ? ReaderBytes(strings[i], where + ".strings[" + std::to_string(i) + "]",
                            ReaderModel::kMaxStringLength)
              : std::string();
    }
  }
  if (reader.contains("keyLayout")) {
    const Json& blocks = reader["keyLayout"];
    // Each block is 128 bytes, written as 256 digits, so the four make 512 bytes and block 2
    // starts at byte 256. All four must be given; there is no partial layout.
    constexpr std::size_t kBlocks = ReaderModel::kLayoutLength / ReaderModel::kLayoutBlockLength;
    if (!blocks.is_array() || blocks.size() != kBlocks)
      Bad(where + ".keyLayout", "must be 4 blocks of 256 hex digits");
    for (std::size_t j = 0; j < kBlocks; ++j) {
      const std::optional<std::vector<std::uint8_t>> block =
          HexBytes(blocks[j], ReaderModel::kLayoutBlockLength);
      if (!block)
        Bad(where + ".keyLayout", "must be 4 blocks of 256 hex digits");
      std::copy(block->begin(), block->end(),
                model->keyLayout.begin() + static_cast<std::ptrdiff_t>(j * block->size()));
    }
  }
  return model;
}

// "card": {"track1": "...", "track2": "...", "jis2": "..."}; a track left out is blank.
std::optional<TestCard> ParseCard(const Json& reader, const std::string& where) {
  if (!reader.contains("card"))
    return std::nullopt;
  const Json& card = reader["card"];
  const std::string at = where + ".card";
  CheckFields(card, at, {"track1", "track2", "jis2"});
  struct Track {
    const char* key;
    CardTrack track;
    // A pointer to the member of TestCard that takes the text, so that one loop can serve all
    // three tracks.
    std::optional<std::string> TestCard::*data;
  };
  static constexpr Track kTracks[] = {{"track1", CardTrack::Track1, &TestCard::track1},
                                      {"track2", CardTrack::Track2, &TestCard::track2},
                                      {"jis2", CardTrack::Jis2, &TestCard::jis2}};
  TestCard parsed;
  for (const Track& t : kTracks) {
    // A track left out stays without a value, which differs from one that is given.
    if (!card.contains(t.key))
      continue;
    const std::string field = at + "." + t.key;
    // The track's capacity is checked first, then whether its content is allowed on that track;
    // both errors name the field.
    std::string data = ReaderBytes(card[t.key], field, CardTrackCapacity(t.track));
    if (const std::optional<std::string> problem = CardTrackProblem(t.track, data))
      Bad(field, *problem);
    parsed.*(t.data) = std::move(data);
  }
  return parsed;
}

// Sets just the four memory fields. What else the entry holds, such as its path, access or card,
// stays as it is, so this can be used on an entry read from the file.
void StoreMemory(const ReaderModel& model, Json& reader) {
  reader["firmware"] = TextOf(model.firmware);
  reader["record"] = Hex(model.record);
  Json strings = Json::array();
  // All strings are written, blank ones too, so the list has its full length even if the file gave
  // fewer.
  for (const std::string& text : model.strings) strings.push_back(TextOf(text));
  reader["strings"] = std::move(strings);
  Json blocks = Json::array();
  for (std::size_t j = 0; j < ReaderModel::kLayoutLength; j += ReaderModel::kLayoutBlockLength) {
    blocks.push_back(Hex(std::span(model.keyLayout).subspan(j, ReaderModel::kLayoutBlockLength)));
  }
  reader["keyLayout"] = std::move(blocks);
}

Json FactoryDocument() {
  // The path is written out, so the first saved file shows the reader under its name.
  Json reader = {{"path", SimulatedHost::kReaderPath}};
  StoreMemory(ReaderModel(), reader);
  return {{"readers", Json::array({reader})}};
}

// The first reader has no number and the second is "sim:reader2", while the other interfaces count
// from "sim:hid0". The name hangs on the place in the list, so moving an entry without a path
// renames it.
std::string DefaultPath(bool reader, std::size_t index) {
  if (reader)
    return index == 0 ? SimulatedHost::kReaderPath : "sim:reader" + std::to_string(index + 1);
  return "sim:hid" + std::to_string(index);
}

std::string LineAndColumn(const std::vector<std::uint8_t>& bytes, std::size_t position) {
  const std::size_t end = std::min(position > 0 ? position - 1 : 0, bytes.size());
  const auto first = bytes.begin();
  const auto line = std::count(first, first + static_cast<std::ptrdiff_t>(end), '\n') + 1;
  // Searches backwards for the last line break. If there is none, base() is the start of the file,
  // and the column counts from there.
  const auto lastBreak = std::find(
      std::make_reverse_iterator(first + static_cast<std::ptrdiff_t>(end)), bytes.rend(), '\n');
  const auto column = (first + static_cast<std::ptrdiff_t>(end)) - lastBreak.base() + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

const Json& ListIn(const Json& document, const char* key) {
  // Static because a reference to it is returned; callers loop over a missing list as over an
  // empty one.
  static const Json kEmpty = Json::array();
  if (!document.contains(key))
    return kEmpty;
  if (!document[key].is_array())
    Bad(key, "must be a list");
  return document[key];
}

// Indented for the person who edits the file; on one line when indenting would make it larger
// than a state file may be, so that what a program saves it can load again.
std::string Text(const Json& document) {
  // With the replace handler, text that is not valid UTF-8 gets a replacement character where dump
  // would otherwise throw.
  std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  if (text.size() > kMaxReadFileBytes)
    text = document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  return text;
}

const char kStateAdvice[] =
    ". Fix the file, or delete it to start again from one factory-fresh reader.";

// A library message without its prefix, cut so that a huge token in the file stays out of it.
std::string Reason(const std::exception& e) {
  std::string text = e.what();
  // The prefix has the form "[json.exception.type_error.302] " and says nothing to the person who
  // wrote the file.
  if (text.starts_with("[json.exception.")) {
    const std::size_t end = text.find("] ");
    if (end != std::string::npos)
      text.erase(0, end + 2);
  }
  constexpr std::size_t kLongest = 120;
  if (text.size() > kLongest)
    text = text.substr(0, kLongest) + "...";
  return text;
}

}  // namespace

std::unique_ptr<SimulatedState> SimulatedState::Load(const std::string& path,
                                                     std::string& problem) {
  std::error_code error;
  // The path is UTF-8. Built from char8_t it is taken as such, while a plain string would be read
  // in the system's code page on Windows.
  const auto fsPath = std::filesystem::path(std::u8string(path.begin(), path.end()));
  // A missing file is no mistake: Parse makes the factory reader for it. If the check itself
  // fails, the read below is tried anyway, so that its reason reaches the user.
  if (!std::filesystem::exists(fsPath, error) && !error)
    return Parse(path, std::nullopt, problem);
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, why);
  if (!bytes) {
    problem = "The simulated reader's state " + path + " cannot be read: " + why + kStateAdvice;
    return nullptr;
  }
  return Parse(path, *bytes, problem);
}

std::unique_ptr<SimulatedState> SimulatedState::Parse(
    const std::string& path, const std::optional<std::vector<std::uint8_t>>& bytes,
    std::string& problem) {
  std::unique_ptr<SimulatedState> state(new SimulatedState(path));
  // No bytes means that there is no file. A file that exists but is empty goes to the parser and
  // is reported as invalid JSON.
  if (!bytes) {
    state->document_ = FactoryDocument();
  } else {
    // Kept only when a file was read: without it, Save knows that the file has still to be made,
    // and Merged that there is nothing to merge with.
    state->savedText_.emplace(bytes->begin(), bytes->end());
    try {
      state->document_ = Json::parse(bytes->begin(), bytes->end());
    } catch (const Json::parse_error& e) {
      problem = "The simulated reader's state " + path + " is not valid JSON (at " +
                LineAndColumn(*bytes, e.byte) + ")" + kStateAdvice;
      return nullptr;
    } catch (const std::exception& e) {
      // A number beyond what a double holds (1e400), and whatever else the parser refuses.
      problem =
          "The simulated reader's state " + path + " cannot be used: " + Reason(e) + kStateAdvice;
      return nullptr;
    }
  }
  try {
    // Throws at the first mistake. The half-built state is then dropped with its pointer, so a
    // caller gets a complete state or none.
    state->Build();
    // One entry per interface, in the same order, with null for those that are not readers. It is
    // taken from the models and not from the file's text, so a field left out, or hex written in
    // the other case, does not look like a change to Save.
    for (const Interface& entry : state->interfaces_)
      state->savedMemory_.push_back(entry.reader ? state->Memory(entry) : Json());
  } catch (const StateError& e) {
    problem = "The simulated reader's state " + path + ": " + e.where + " " + e.what + kStateAdvice;
    return nullptr;
  } catch (const std::exception& e) {
    problem =
        "The simulated reader's state " + path + " cannot be used: " + Reason(e) + kStateAdvice;
    return nullptr;
  }
  return state;
}

// Turns the document into the host's interfaces, readers first and then the others, and keeps an
// entry for each with its place in the host and in the file. It works on a state just created and
// is run once, since it appends to both lists.
void SimulatedState::Build() {
  CheckFields(document_, "the file", {"readers", "otherInterfaces", "failOnCall"});
  // Shared by both lists, and default names are checked too. Handles, faults and lookups all go by
  // path, so a second interface of the same name could not be reached.
  std::set<std::string> paths;
  const auto unique = [&](const std::string& path, const std::string& where) {
    if (!paths.insert(path).second)
      Bad(where + ".path", "\"" + path + "\" is used twice");
  };
  const Json& readers = ListIn(document_, "readers");
  for (std::size_t i = 0; i < readers.size(); ++i) {
    const Json& r = readers[i];
    const std::string where = "readers[" + std::to_string(i) + "]";
    CheckFields(
        r, where,
        {"path", "firmware", "record", "strings", "keyLayout", "card", "reportLength", "access",
         "present", "plugAtPoll", "unplugAtPoll", "unplugAfterCalls", "failOnCall"});
    const std::string path =
        r.contains("path") ? PathText(r["path"], where + ".path") : DefaultPath(true, i);
    unique(path, where);
    // The size before the interface is added is the index it will get. An index is kept because
    // pointers into the host's list may dangle when it grows.
    Interface entry{host_.interfaces.size(),
                    i,
                    true,
                    ParseAccess(r, where),
                    OptionalCounts(r, "plugAtPoll", where),
                    OptionalCounts(r, "unplugAtPoll", where),
                    ParseCard(r, where)};
    // The reference is used only within this round, before the next addition can move the
    // interface.
    SimulatedInterface& device = host_.addReader(ParseMemory(r, where), path);
    if (r.contains("reportLength"))
      device.featureReportLength =
          static_cast<std::uint16_t>(Count(r["reportLength"], where + ".reportLength", 0x3FFF));
    ApplyAccess(entry.access, device);
    // An interface with a poll to be plugged in at starts unplugged, even if the file says it is
    // present; otherwise its arrival could not be seen.
    device.present = Flag(r, "present", true, where) && entry.plugAtPoll.empty();
    ReaderFaults faults;
    if (r.contains("failOnCall"))
      faults.failOnCall = ParseFailOnCall(r["failOnCall"], where + ".failOnCall", true);
    // 0 is accepted here, unlike in the lists of counts, and means that the reader is never
    // unplugged this way.
    if (r.contains("unplugAfterCalls"))
      faults.unplugAfterCalls = Count(r["unplugAfterCalls"], where + ".unplugAfterCalls");
    // Set for every reader, with faults or without, under the same path that open will be called
    // with.
    faults_.SetFaults(path, std::move(faults));
    interfaces_.push_back(entry);
  }
  const Json& others = ListIn(document_, "otherInterfaces");
  for (std::size_t i = 0; i < others.size(); ++i) {
    const Json& o = others[i];
    const std::string where = "otherInterfaces[" + std::to_string(i) + "]";
    CheckFields(o, where, {"path", "ids", "access", "present", "plugAtPoll", "unplugAtPoll"});
    SimulatedInterface device;
    device.path = o.contains("path") ? PathText(o["path"], where + ".path") : DefaultPath(false, i);
    unique(device.path, where);
    // Required, since there are no sensible IDs to assume for a device that is not a reader.
    if (!o.contains("ids"))
      Bad(where, "needs \"ids\", as \"046d:c52b\"");
    device.ids = ParseIds(o["ids"], where + ".ids");
    // A device with the reader's IDs but no reader behind it would answer nothing.
    if (MatchReaderIds(device.ids.vendorId, device.ids.productId))
      Bad(where + ".ids", "are the reader's: list readers under \"readers\"");
    // The host's list goes on after the readers, while the place in the file starts again: after
    // two readers the first entry here has 2 and 0.
    Interface entry{host_.interfaces.size(),
                    i,
                    false,
                    ParseAccess(o, where),
                    OptionalCounts(o, "plugAtPoll", where),
                    OptionalCounts(o, "unplugAtPoll", where),
                    std::nullopt};
    ApplyAccess(entry.access, device);
    device.present = Flag(o, "present", true, where) && entry.plugAtPoll.empty();
    host_.addInterface(std::move(device));
    interfaces_.push_back(entry);
  }
  if (document_.contains("failOnCall")) {
    // These count over the whole host: "SetFeature": 3 takes the third report that reaches it,
    // whichever reader it is for. Calls taken by a reader's own fault do not get that far and are
    // not counted.
    for (const auto& [call, counts] :
         ParseFailOnCall(document_["failOnCall"], "failOnCall", false)) {
      for (const unsigned nth : counts) host_.failNth(call, nth);
    }
  }
}

Json SimulatedState::Memory(const Interface& entry) const {
  Json memory = Json::object();
  // Uses the same function as saving does, so what is compared for changes is exactly what would
  // be written.
  StoreMemory(*host_.interfaces[entry.hostIndex].reader, memory);
  return memory;
}

std::string SimulatedState::Serialized() {
  for (const Interface& entry : interfaces_) {
    if (entry.reader) {
      // Written into the document as it was read, so the settings and the order of the user's file
      // are kept.
      StoreMemory(*host_.interfaces[entry.hostIndex].reader, document_["readers"][entry.fileIndex]);
    }
  }
  return Text(document_);
}

// Builds the text to save from the file as it is now, and puts in only the readers in `changed`.
// What another program has saved for other readers, or a user has edited, is so kept. It must run
// under the file's lock, or the file could change again before it is written.
std::optional<std::string> SimulatedState::Merged(const std::vector<const Interface*>& changed,
                                                  std::optional<std::string>& onDisk,
                                                  std::string& problem) {
  std::string why;
  const std::unique_ptr<SimulatedState> loaded = Load(path_, why);
  // A file that has become unusable is not overwritten: the save is given up and the reason passed
  // on.
  if (!loaded) {
    problem = "The simulated reader's state was not saved to " + path_ +
              ", as the file has changed meanwhile: " + why;
    return std::nullopt;
  }
  SimulatedState& now = *loaded;
  // Stays without a value if there is no file, so that Save sees a difference and writes one.
  onDisk = now.savedText_;
  // Deleted meanwhile, or never made: it starts again from what this program has.
  if (!now.savedText_)
    return Serialized();
  for (const Interface* entry : changed) {
    const std::string& path = host_.interfaces[entry->hostIndex].path;
    // Matched by path, because entries may have been moved or added in the file and the old index
    // could point at another reader. Only the memory is replaced; the settings are those of the
    // file now.
    if (const Interface* there = now.Find(path)) {
      if (there->reader)
        StoreMemory(*host_.interfaces[entry->hostIndex].reader,
                    now.document_["readers"][there->fileIndex]);
      continue;
    }
    // A reader taken out of the file meanwhile keeps what it was sent here.
    Json reader = document_["readers"][entry->fileIndex];
    // Written even if the entry had none: its default name came from its old place in the list and
    // would change with the new one.
    reader["path"] = path;
    StoreMemory(*host_.interfaces[entry->hostIndex].reader, reader);
    // If the file no longer has a list of readers, this makes it: indexing adds the key with null,
    // and the push turns null into a list.
    now.document_["readers"].push_back(std::move(reader));
  }
  return Text(now.document_);
}

// Gives nothing back on success, and also when there was nothing to save; otherwise the message
// for the user.
std::optional<std::string> SimulatedState::Save() {
  std::vector<const Interface*> changed;
  for (std::size_t i = 0; i < interfaces_.size(); ++i) {
    // Compared with the memory at loading or at the last save, so a change that was undone again
    // does not count.
    if (interfaces_[i].reader && Memory(interfaces_[i]) != savedMemory_[i])
      changed.push_back(&interfaces_[i]);
  }
  // A command that changed nothing (list, info, verify) leaves the file as it is: rewriting it
  // would only cost the disk's time, and a file it may only read serves it as well.
  if (changed.empty() && savedText_)
    return std::nullopt;
  std::string error;
  // Held to the end of the function, as reading, merging and replacing must be one step for other
  // programs that take the same lock.
  const std::optional<FileLock> lock = FileLock::Acquire(path_, error);
  if (!lock)
    return "The simulated reader's state was not saved to " + path_ + ": " + error + ".";
  // Read again under the lock: another program may have saved its readers since this one read
  // the file.
  std::optional<std::string> onDisk;
  const std::optional<std::string> text = Merged(changed, onDisk, error);
  if (!text)
    return error;
  // A larger file could not be loaded again, so the save stops before anything is replaced. Text()
  // has already tried the form on one line.
  if (text->size() > kMaxReadFileBytes) {
    return "The simulated reader's state was not saved to " + path_ + ": it would be larger than " +
           std::to_string(kMaxReadFileBytes / 1024) +
           " KiB, the most a state file may hold, so the file is left as it was.";
  }
  // If the file already holds this very text, it is not written again. A missing file has no value
  // here and so always differs.
  if (onDisk != *text &&
      !ReplaceFileBytes(
          path_, std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()),
          error)) {
    return "The simulated reader's state was not saved to " + path_ + ": " + error + ".";
  }
  // The new baseline, set only after the save has succeeded: a failed one leaves the readers
  // marked as changed, and the next call tries again.
  savedText_ = *text;
  for (std::size_t i = 0; i < interfaces_.size(); ++i) {
    if (interfaces_[i].reader)
      savedMemory_[i] = Memory(interfaces_[i]);
  }
  return std::nullopt;
}

std::optional<std::string> SimulatedState::CheckWritable() const {
  std::string error;
  // Every save takes the lock: a lock file that cannot serve as one would stop the first save.
  if (CanReplaceFile(path_, error) && FileLock::Acquire(path_, error))
    return std::nullopt;
  return "The simulated reader's state " + path_ + " cannot be written: " + error +
         ". Choose a file in a folder this user may write to.";
}

// Moves the simulated time on by one poll. The lists hold exact poll numbers: plugged in at 2 and
// 6 and out at 4, an interface is there for polls 2 and 3 and again from 6.
void SimulatedState::NextPoll() {
  ++polls_;
  for (const Interface& entry : interfaces_) {
    SimulatedInterface& device = host_.interfaces[entry.hostIndex];
    const auto due = [this](const std::vector<unsigned>& polls) {
      return std::find(polls.begin(), polls.end(), polls_) != polls.end();
    };
    if (due(entry.plugAtPoll))
      device.present = true;
    // Comes after the plugging in, so an interface with the same poll in both lists ends up
    // unplugged.
    if (due(entry.unplugAtPoll))
      device.present = false;
  }
}

std::vector<HidInterface> SimulatedState::Interfaces() {
  std::vector<HidInterface> interfaces;
  // Reads the list directly and not through listInterfaces, so it leaves nothing in the log and
  // uses up no injected failure.
  for (const SimulatedInterface& device : host_.interfaces) {
    if (device.present)
      interfaces.push_back({device.path, device.ids});
  }
  return interfaces;
}

const SimulatedState::Interface* SimulatedState::Find(const std::string& path) const {
  for (const Interface& entry : interfaces_) {
    // Compares with the host's path, which is filled in even where the file gives none. Unplugged
    // interfaces are found too, so callers that care must check for that.
    if (host_.interfaces[entry.hostIndex].path == path)
      return &entry;
  }
  return nullptr;
}

const ReaderModel* SimulatedState::Reader(const std::string& path) const {
  const Interface* entry = Find(path);
  // Null for an unknown path and for an interface that is no reader. The model stays owned by the
  // host, so the pointer must not outlive this state.
  return entry && entry->reader ? host_.interfaces[entry->hostIndex].reader.get() : nullptr;
}

std::optional<TestCard> SimulatedState::Card(const std::string& path) const {
  const Interface* entry = Find(path);
  // No value can mean an unknown path, an interface that is no reader, or a reader without a card.
  return entry && entry->reader ? entry->card : std::nullopt;
}

std::optional<std::string> SimulatedState::OpenReaderPath() const {
  // Other interfaces may be open at the same time and are passed over; with several readers open,
  // the one opened first is taken.
  for (const std::string& path : host_.openPaths()) {
    if (Reader(path))
      return path;
  }
  return std::nullopt;
}

// Answers from the settings in the file and opens nothing, so asking uses up no failure of Open
// and leaves no handle behind.
OpenCheck SimulatedState::CheckOpen(const std::string& path) {
  const Interface* entry = Find(path);
  // Comes before the access setting: an interface that is not plugged in is reported as gone, even
  // if it would also be denied or busy.
  if (!entry || !host_.interfaces[entry->hostIndex].present)
    return {OpenState::Gone, "it is not plugged in", {}};
  switch (entry->access) {
    case Access::Ok:
      return {};
    case Access::Denied:
      return {OpenState::NoPermission, "Permission denied", NoPermissionFix()};
    case Access::Busy:
      return {OpenState::BusyOrFailing, "Device or resource busy", BusyFix(), true};
    case Access::Failing:
      return {OpenState::BusyOrFailing, "its report descriptor cannot be read", FailingFix()};
  }
  return {};
}

std::string SimulatedState::NoInterfacesMessage() const {
  return "No reader found: the simulated host of " + path_ +
         " has no HID interface plugged in (add one under \"readers\", or check its \"present\" "
         "and \"plugAtPoll\").";
}

}  // namespace krv
