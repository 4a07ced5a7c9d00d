// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/virtual-reader/ReaderOptions.h"

#include <algorithm>
#include <charconv>

namespace krv {
namespace {

// Turns the command line into a VirtualReaderOptions and lays those options over a ReaderModel.
// ParseVirtualReaderOptions walks the arguments once, pairing each option with its value; the
// helpers return nullopt for malformed text, and the first such value sets the error and ends the
// parsing. ParseNumber serves string numbers, IDs, record bytes and \x escapes alike: the whole
// text must be digits within the limit, so "12x" fails, and base 16 also takes a leading 0x.
std::optional<unsigned> ParseNumber(std::string_view text, int base, unsigned limit) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
    text.remove_prefix(2);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
    return std::nullopt;
  return value;
}

// Blanks and colons are dropped wherever they stand, even inside a byte. What remains must be
// exactly two digits per record byte, as a short record is not padded.
std::optional<std::array<std::uint8_t, ReaderModel::kRecordLength>> ParseRecord(
    std::string_view hex) {
  std::array<std::uint8_t, ReaderModel::kRecordLength> record{};
  std::string digits;
  for (const char c : hex) {
    if (c != ' ' && c != ':')
      digits += c;
  }
  if (digits.size() != 2 * record.size())
    return std::nullopt;
  for (std::size_t i = 0; i < record.size(); ++i) {
    // The size check above keeps each pair in range. A pair "0x" loses both characters as a prefix
    // in ParseNumber and fails as empty, so the record cannot start with 0x.
    const std::optional<unsigned> byte =
        ParseNumber(std::string_view(digits).substr(2 * i, 2), 16, 0xFF);
    if (!byte)
      return std::nullopt;
    record[i] = static_cast<std::uint8_t>(*byte);
  }
  return record;
}

}  // namespace

const char* const kVirtualReaderUsage =
    "usage: krv-virtual-reader [options]\n"
    "\n"
    "Makes a card reader appear through /dev/uhid (a HID device with the reader's IDs and its\n"
    "130-byte feature report) and answers every command as the reader's firmware does, until\n"
    "SIGINT or SIGTERM. Needs write access to /dev/uhid (the uhid module must be loaded).\n"
    "Logs one line per report on standard output.\n"
    "\n"
    "  --firmware TEXT     the firmware version text the reader reports\n"
    "  --string K=TEXT     string setting K (0 to 13); TEXT may hold \\xHH, \\r, \\n, \\t, \\\\\n"
    "  --record HEX        the 16-byte configuration record as 32 hex digits (blanks allowed)\n"
    "  --journal FILE      append every report received and sent, in hex, to FILE\n"
    "  --vendor HEX        a vendor ID other than the reader's (a device to be passed over)\n"
    "  --product HEX       a product ID other than the reader's\n"
    "  --name TEXT         the HID device name\n"
    "  --type TEXT         give the reader a keyboard, through which it types TEXT (escapes as\n"
    "                      for --string) at each SIGUSR1 with the layout table it holds: Shift\n"
    "                      held for modifier 1, right Alt for 6, both for 7, and a dead key\n"
    "                      followed by the space bar\n"
    "  --help              this text\n";

// A firmware text given as empty still replaces the model's, since only an unset value is skipped.
// String numbers index the model directly and must already be in range; the parser admits 0 to 13.
void VirtualReaderOptions::applyTo(ReaderModel& model) const {
  if (firmware)
    model.firmware = *firmware;
  for (const auto& [index, bytes] : strings) model.strings[index] = bytes;
  if (record)
    model.record = *record;
}

// An unknown or cut-off escape rejects the whole text instead of being kept literally. \x00 is
// allowed and puts a zero byte in the result.
std::optional<std::string> UnescapeBytes(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    if (++i == text.size())
      return std::nullopt;
    switch (text[i]) {
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 't':
        bytes += '\t';
        break;
      case '\\':
        bytes += '\\';
        break;
      case 'x': {
        // Here i stands on the x and both digits must follow: in "\x1B" i is 1 and 3 is below the
        // size 4, while "\x1" has size 3 and is refused.
        if (i + 2 >= text.size())
          return std::nullopt;
        const std::optional<unsigned> code = ParseNumber(text.substr(i + 1, 2), 16, 0xFF);
        if (!code)
          return std::nullopt;
        bytes += static_cast<char>(*code);
        // Skips the two digits; the loop's own step then moves to the next character.
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return bytes;
}

// A repeated option replaces its earlier value. --help does not stop the parsing, so a mistake
// after it still fails.
std::optional<VirtualReaderOptions> ParseVirtualReaderOptions(std::span<const std::string> args,
                                                              std::string& error) {
  VirtualReaderOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    // Keep this list in step with the branches below: a name added only here would fall into the
    // last branch and set the device name.
    static constexpr std::array<std::string_view, 8> kTakesValue = {
        "--firmware", "--string",  "--record", "--journal",
        "--vendor",   "--product", "--name",   "--type"};
    if (std::find(kTakesValue.begin(), kTakesValue.end(), option) == kTakesValue.end()) {
      error = "unknown option " + option;
      return std::nullopt;
    }
    if (i + 1 == args.size()) {
      error = option + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken whatever it looks like, so "--name --help" names the device
    // "--help".
    const std::string& value = args[++i];
    if (option == "--firmware") {
      options.firmware = UnescapeBytes(value);
      // The limit counts bytes after unescaping, so \x41 counts as one.
      if (!options.firmware || options.firmware->size() > ReaderModel::kMaxStringLength) {
        error = "--firmware: a text of at most 127 bytes";
        return std::nullopt;
      }
    } else if (option == "--string") {
      const std::size_t equals = value.find('=');
      // The first '=' splits the value, so the text may hold more of them. Without one, substr
      // takes the whole value and "5" still parses as an index, but bytes stays unset and the
      // option is refused.
      const std::optional<unsigned> index =
          ParseNumber(std::string_view(value).substr(0, equals), 10, 13);
      const std::optional<std::string> bytes =
          equals == std::string::npos ? std::nullopt : UnescapeBytes(value.substr(equals + 1));
      if (!index || !bytes || bytes->size() > ReaderModel::kMaxStringLength) {
        error = "--string: K=TEXT with K from 0 to 13 and at most 127 bytes of text";
        return std::nullopt;
      }
      options.strings[*index] = *bytes;
    } else if (option == "--record") {
      options.record = ParseRecord(value);
      if (!options.record) {
        error = "--record: 16 bytes as 32 hex digits";
        return std::nullopt;
      }
    } else if (option == "--journal") {
      options.journalPath = value;
    } else if (option == "--vendor" || option == "--product") {
      // The limit makes the narrowing to 16 bits below lossless.
      const std::optional<unsigned> id = ParseNumber(value, 16, 0xFFFF);
      if (!id) {
        error = option + ": a hexadecimal ID from 0 to FFFF";
        return std::nullopt;
      }
      (option == "--vendor" ? options.identity.vendorId : options.identity.productId) =
          static_cast<std::uint16_t>(*id);
    } else if (option == "--type") {
      options.typedText = UnescapeBytes(value);
      if (!options.typedText) {
        error = "--type: a text with \\xHH, \\r, \\n, \\t or \\\\ as its only escapes";
        return std::nullopt;
      }
      // Even an empty text adds the keyboard, as the option's presence decides and not its length.
      options.identity.keyboard = true;
    } else {  // --name
      options.identity.name = value;
    }
  }
  return options;
}

}  // namespace krv
