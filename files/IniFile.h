// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The per-user store and the administrator's system-wide file are INI files as Qt's settings
// class writes them (see IniText.h for the quoting and escapes). Lines end at CR LF, at LF and at
// CR alike, even inside an unclosed quote; a backslash at the very end of a line continues it
// with the next line, whose leading blanks are kept, and at the end of the file continues it with
// nothing. A ";" outside quotes starts a comment to the end of its line. Section and key names
// match exactly, letter case included; of two equal keys the last counts.

// A value read from a store: its text, or nothing when the value is not there. `problem` says
// why the store itself cannot be used; a store with a problem holds no value at all, so that a
// file that cannot be read is never taken for a file that holds nothing.
struct StoredText {
  std::optional<std::string> text;
  std::string problem;
  // The key is there, whether or not its value is a text. A value that is present but no text
  // (a list, one of Qt's own types) is not "nothing stored": a caller that falls back to a
  // default when nothing is stored must not fall back for a value it cannot read.
  bool present = false;
};

// The text of `section`/`key` in INI bytes. A key whose value is not a single text (a list, one of
// Qt's own types) has no text but is present. Bytes that are no INI file give a problem.
StoredText IniValue(std::span<const std::uint8_t> file, std::string_view section,
                    std::string_view key);

// The same from the file at `path`. A file that does not exist holds nothing; one that exists
// but cannot be read, or holds no INI text, gives a problem that names it and says why.
StoredText IniFileValue(const std::string& path, std::string_view section, std::string_view key);

// The INI bytes with `section`/`key` holding `value`, written as Qt writes it. Every other line
// stays as it was, byte for byte: the key's own line is replaced where it is, a new key goes
// after the last key of its section, a new section at the end. New lines end as the file's first
// line does (a new file's as Qt ends them on this system). Bytes that are no INI file give
// nullopt and `problem` says why: what cannot be read cannot be edited safely.
std::optional<std::vector<std::uint8_t>> IniWithValue(std::span<const std::uint8_t> file,
                                                      std::string_view section,
                                                      std::string_view key, std::string_view value,
                                                      std::string& problem);

}  // namespace krv
