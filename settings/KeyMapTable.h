// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "device/DeviceLink.h"

namespace krv {

// For each character code c: byte 2c the modifier in the reader's own encoding, byte 2c + 1 the
// HID keyboard usage (0 for no key).
using KeyMapTable = std::array<std::uint8_t, 512>;
inline constexpr std::size_t kKeyLayoutLines = 128;
inline constexpr std::size_t kKeyLayoutBlocks = 4;
inline constexpr std::size_t kKeyLayoutBlockBytes = 128;

// The built-in tables: a US keyboard, and the entries for a German keyboard that "Others" starts
// from until a layout file replaces them.
KeyMapTable BuiltInEnglishKeyTable();
KeyMapTable BuiltInOthersKeyTable();

// How reading a layout file ended.
struct KeyLayoutReadResult {
  enum class Outcome { Complete, InvalidLine, ReadError };
  // Neither InvalidLine nor ReadError lets a table read in part reach a reader (see
  // ReadKeyLayoutFile).
  Outcome outcome = Outcome::Complete;
  std::size_t entriesRead = 0;
  int errorNumber = 0;
  std::string errorDescription;
};

// Reads the first 128 lines of a layout file's bytes into `table`, entry k from line k: after the
// first "= " the modifier and the usage, separated by ",", each read leniently, rounded half to
// even and checked to 0..255. Stops at the first line without "= " (InvalidLine) or the first
// error (ReadError: the file ends early, a line has fewer than two values, a value out of range);
// the entries before that keep their new values. `beforeEachLine` runs before every line, where
// the window processes its events.
KeyLayoutReadResult ReadKeyLayout(std::span<const std::uint8_t> file, KeyMapTable& table,
                                  const std::function<void()>& beforeEachLine = {});
// The table as a layout file, as the shipped ones are written: 128 lines ending in CR LF, line k
// "kkk LABEL= modifier, usage" with the character's number, its name (a control character's
// ASCII name, a printable one in quotes) and the entry in decimal.
std::string KeyLayoutFileText(const KeyMapTable& table);

// The error when the file cannot be opened at all: 53 "File not found" when there is no such
// file, 75 "Path/File access error" when there is one that cannot be read (no permission, too
// large), so that the operator is not sent looking for a file that is there.
KeyLayoutReadResult KeyLayoutOpenError(bool fileExists);

// Command 0x30: the table in four blocks of 128 bytes. Stops at the first failed block, which
// closes the connection; blocks sent stay sent. False without sending when the device's report
// cannot hold a block.
bool DownloadKeyLayout(DeviceLink& usb, const KeyMapTable& table);

}  // namespace krv
