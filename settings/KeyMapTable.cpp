// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/KeyMapTable.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "notation/NumberText.h"
#include "notation/TextLines.h"

namespace krv {
namespace {

// Builds the built-in key tables, turns a table into layout text and back, and sends a table to
// the reader. Both built-in tables are filled through Set, the second starting as a copy of the
// first. KeyLayoutFileText and ReadKeyLayout share one line format, "= " before the values and a
// comma between them, so a change to it must be made in both. ReadKeyLayout writes straight into
// the caller's table and may stop midway, so the outcome has to be looked at before the table goes
// to DownloadKeyLayout, which sends whatever it is given.
constexpr std::uint8_t kNoModifier = 0;
constexpr std::uint8_t kShift = 1;
constexpr std::uint8_t kAltGr = 6;          // how the German layout reaches its AltGr characters
constexpr std::uint8_t kDeadKey = 16;       // circumflex, typed on a dead key
constexpr std::uint8_t kShiftDeadKey = 17;  // grave accent, Shift on a dead key

// HID keyboard page usages.
constexpr std::uint8_t kUsageA = 0x04;
constexpr std::uint8_t kUsage1 = 0x1E;
constexpr std::uint8_t kUsage0 = 0x27;
constexpr std::uint8_t kUsageEnter = 0x28;
constexpr std::uint8_t kUsageSpace = 0x2C;

struct KeyEntry {
  char character;
  std::uint8_t modifier;
  std::uint8_t usage;
};

// The US punctuation keys: each key types its first character plain and its second with Shift.
struct KeyPair {
  std::uint8_t usage;
  char plain;
  char shifted;
};
constexpr KeyPair kUsPunctuation[] = {
    {0x2D, '-', '_'},  {0x2E, '=', '+'}, {0x2F, '[', '{'},  {0x30, ']', '}'},
    {0x31, '\\', '|'}, {0x33, ';', ':'}, {0x34, '\'', '"'}, {0x35, '`', '~'},
    {0x36, ',', '<'},  {0x37, '.', '>'}, {0x38, '/', '?'},
};
// The characters over the digits 1 to 9 and 0 on a US keyboard.
constexpr std::string_view kUsShiftedDigits = "!@#$%^&*()";

// Where the German keyboard differs from the US one. "<", ">" and "|" share the key beside left
// Shift (0x64), which ISO keyboards have and US ones lack.
constexpr KeyEntry kGermanDifferences[] = {
    {'"', kShift, 0x1F},        {'#', kNoModifier, 0x31}, {'&', kShift, 0x23},
    {'\'', kShift, 0x31},       {'(', kShift, 0x25},      {')', kShift, 0x26},
    {'*', kShift, 0x30},        {'+', kNoModifier, 0x30}, {'-', kNoModifier, 0x38},
    {'/', kShift, 0x24},        {':', kShift, 0x37},      {';', kShift, 0x36},
    {'<', kNoModifier, 0x64},   {'=', kShift, 0x27},      {'>', kShift, 0x64},
    {'?', kShift, 0x2D},        {'@', kAltGr, 0x14},      {'Y', kShift, 0x1D},
    {'Z', kShift, 0x1C},        {'[', kAltGr, 0x25},      {'\\', kAltGr, 0x2D},
    {']', kAltGr, 0x26},        {'^', kDeadKey, 0x35},    {'_', kShift, 0x38},
    {'`', kShiftDeadKey, 0x2E}, {'y', kNoModifier, 0x1D}, {'z', kNoModifier, 0x1C},
    {'{', kAltGr, 0x24},        {'|', kAltGr, 0x64},      {'}', kAltGr, 0x27},
    {'~', kAltGr, 0x30},
};

// The code is an unsigned char so that a plain char, which may be signed, cannot become a negative
// index. 'A' (65) fills bytes 130 and 131.
void Set(KeyMapTable& table, unsigned char code, std::uint8_t modifier, std::uint8_t usage) {
  table[2u * code] = modifier;
  table[2u * code + 1] = usage;
}

}  // namespace

KeyMapTable BuiltInEnglishKeyTable() {
  // The braces zero the table, so a code not set below keeps usage 0, no key: the control
  // characters except CR, DEL, and 128 to 255.
  KeyMapTable table{};
  Set(table, '\r', kNoModifier, kUsageEnter);
  Set(table, ' ', kNoModifier, kUsageSpace);
  for (std::uint8_t i = 0; i < 26; ++i) {
    // Letter usages run in alphabetical order from kUsageA: 'c' has i = 2 and gets 0x06, and 'C'
    // the same usage with Shift.
    Set(table, static_cast<unsigned char>('a' + i), kNoModifier, kUsageA + i);
    Set(table, static_cast<unsigned char>('A' + i), kShift, kUsageA + i);
  }
  for (std::uint8_t i = 0; i < 10; ++i) {
    // The keys run 1 to 9, then 0.
    const std::uint8_t usage = i == 9 ? kUsage0 : static_cast<std::uint8_t>(kUsage1 + i);
    const char digit = i == 9 ? '0' : static_cast<char>('1' + i);
    Set(table, static_cast<unsigned char>(digit), kNoModifier, usage);
    // kUsShiftedDigits must stay in the key order of this loop: i = 4 is usage 0x22, which types
    // '5' plain and '%' with Shift.
    Set(table, static_cast<unsigned char>(kUsShiftedDigits[i]), kShift, usage);
  }
  for (const KeyPair& key : kUsPunctuation) {
    Set(table, static_cast<unsigned char>(key.plain), kNoModifier, key.usage);
    Set(table, static_cast<unsigned char>(key.shifted), kShift, key.usage);
  }
  return table;
}

KeyMapTable BuiltInOthersKeyTable() {
  // Starting from the US table means only the differing characters need an entry. 'z' moves from
  // 0x1D to 0x1C and 'y' the other way, while '5' and '%' stay as they are.
  KeyMapTable table = BuiltInEnglishKeyTable();
  for (const KeyEntry& key : kGermanDifferences) {
    Set(table, static_cast<unsigned char>(key.character), key.modifier, key.usage);
  }
  return table;
}

std::string KeyLayoutFileText(const KeyMapTable& table) {
  static constexpr const char* kControlNames[32] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string text;
  for (std::size_t code = 0; code < kKeyLayoutLines; ++code) {
    char number[8];
    std::snprintf(number, sizeof number, "%03zu ", code);
    text += number;
    // Control characters are written by name, since a raw CR or LF in the label would split the
    // line when SplitLines reads it back.
    if (code < 32)
      text += kControlNames[code];
    else if (code == 127)
      text += "DEL";
    else
      text += std::string("'") + static_cast<char>(code) + "'";
    // Entry 65 of the English table gives "065 'A'= 1, 4". The label of '=' itself does no harm:
    // in "061 '='= 0, 46" a quote follows the first '=', so the first "= " is still the one before
    // the values.
    text += "= " + std::to_string(table[2 * code]) + ", " + std::to_string(table[2 * code + 1]) +
            "\r\n";
  }
  return text;
}

KeyLayoutReadResult KeyLayoutOpenError(bool fileExists) {
  KeyLayoutReadResult r;
  r.outcome = KeyLayoutReadResult::Outcome::ReadError;
  r.errorNumber = fileExists ? 75 : 53;
  r.errorDescription = fileExists ? "Path/File access error" : "File not found";
  return r;
}

namespace {

KeyLayoutReadResult ReadError(std::size_t entriesRead, int number, const char* description) {
  KeyLayoutReadResult r;
  r.outcome = KeyLayoutReadResult::Outcome::ReadError;
  // Callers pass the index of the failing line, which equals the number of entries completed
  // before it.
  r.entriesRead = entriesRead;
  r.errorNumber = number;
  r.errorDescription = description;
  return r;
}

std::optional<std::uint8_t> LayoutValue(std::string_view field) {
  // A number too large for an int and one outside 0..255 both end as nullopt, so the caller
  // reports one overflow for either. A field without a number reads as 0 and passes.
  const std::optional<int> value = ReadLeadingNumber(field);
  if (!value || *value < 0 || *value > 255)
    return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

}  // namespace

KeyLayoutReadResult ReadKeyLayout(std::span<const std::uint8_t> file, KeyMapTable& table,
                                  const std::function<void()>& beforeEachLine) {
  // The lines are views into `file`, not copies, so its bytes must stay alive and unchanged while
  // the loop runs, also during beforeEachLine.
  const std::vector<std::span<const std::uint8_t>> lines = SplitLines(file);
  for (std::size_t k = 0; k < kKeyLayoutLines; ++k) {
    // Calling an empty std::function would throw, hence the test. The callback comes before the
    // end check, so a file of 10 lines runs it 11 times before error 62.
    if (beforeEachLine)
      beforeEachLine();
    if (k >= lines.size())
      return ReadError(k, 62, "Input past end of file");
    const std::string_view line(reinterpret_cast<const char*>(lines[k].data()), lines[k].size());
    const std::size_t marker = line.find("= ");
    if (marker == std::string_view::npos) {
      KeyLayoutReadResult r;
      r.outcome = KeyLayoutReadResult::Outcome::InvalidLine;
      r.entriesRead = k;
      return r;
    }
    const std::string_view values = line.substr(marker + 2);
    // The comma is looked for only after the marker, so the one in the label of "044 ','= 0, 54"
    // is not taken for the separator.
    const std::size_t comma = values.find(',');
    // Without a comma, substr(0, npos) takes the whole rest, so a lone value is still read as the
    // modifier.
    const std::optional<std::uint8_t> modifier = LayoutValue(values.substr(0, comma));
    if (!modifier)
      return ReadError(k, 6, "Overflow");
    // Stored before the usage is known: when the line then fails, this byte has already changed
    // although entriesRead does not count the entry.
    table[2 * k] = *modifier;
    if (comma == std::string_view::npos)
      return ReadError(k, 9, "Subscript out of range");
    const std::string_view rest = values.substr(comma + 1);
    // The field ends at a second comma if there is one: "1, 4, 9" gives modifier 1 and usage 4,
    // and the 9 is ignored.
    const std::optional<std::uint8_t> usage = LayoutValue(rest.substr(0, rest.find(',')));
    if (!usage)
      return ReadError(k, 6, "Overflow");
    table[2 * k + 1] = *usage;
  }
  KeyLayoutReadResult r;
  r.entriesRead = kKeyLayoutLines;
  return r;
}

bool DownloadKeyLayout(DeviceLink& usb, const KeyMapTable& table) {
  if (!usb.EnsureReaderOpen())
    return false;
  if (usb.FeatureReportLength() < kPayloadByte + kKeyLayoutBlockBytes)
    return false;
  for (std::size_t block = 0; block < kKeyLayoutBlocks; ++block) {
    FeatureReport report =
        usb.MakeRequest(ReaderCommand::WriteKeyLayout, static_cast<std::uint8_t>(block));
    // Each block carries 64 entries: block 0 the codes 0 to 63, block 1 the codes 64 to 127. 'A',
    // at table byte 130, travels as byte 2 of block 1's payload.
    report.put(kPayloadByte, std::span<const std::uint8_t>(table).subspan(
                                 block * kKeyLayoutBlockBytes, kKeyLayoutBlockBytes));
    if (!usb.SetFeatureReport(report)) {
      usb.CloseReader();
      return false;
    }
  }
  return true;
}

}  // namespace krv
