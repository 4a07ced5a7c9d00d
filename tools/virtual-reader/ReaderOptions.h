// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "simulated/ReaderModel.h"
#include "tools/virtual-reader/UhidReader.h"

namespace krv {

// What the virtual reader is started with. Unset values keep the model's own defaults.
struct VirtualReaderOptions {
  UhidIdentity identity;
  std::optional<std::string> firmware;
  std::map<std::size_t, std::string> strings;  // string number → bytes
  std::optional<std::array<std::uint8_t, ReaderModel::kRecordLength>> record;
  std::string journalPath;
  // With a text, the reader has a keyboard and types it at each SIGUSR1.
  std::optional<std::string> typedText;
  bool help = false;

  void applyTo(ReaderModel& model) const;
};

// The arguments after the program name; nullopt with `error` set for anything not understood.
std::optional<VirtualReaderOptions> ParseVirtualReaderOptions(std::span<const std::string> args,
                                                              std::string& error);

// Text with C-like escapes (\xHH, \r, \n, \t, \\) as the bytes the reader keeps, so that control
// bytes such as the read-mode flag of string 13 can be given on a command line.
std::optional<std::string> UnescapeBytes(std::string_view text);

extern const char* const kVirtualReaderUsage;

}  // namespace krv
