// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Paths are UTF-8 on every platform.

// The most a file read here may hold. Settings, layout, state and store files are a few
// kilobytes; a file far larger is a mistake (a wrong name, a device, a log), and reading it whole
// would cost the operator time and memory before it is refused anyway.
inline constexpr std::size_t kMaxReadFileBytes = 1024 * 1024;

// The reason ReadFileBytes gives for a file that is not there, which some callers take for
// "nothing stored" rather than for a failure.
inline constexpr std::string_view kFileDoesNotExist = "it does not exist";

// The whole file; nullopt when it cannot be opened or read, is a folder, or holds more than
// `maxBytes`. `error` then says why, in words that follow "the file ... ".
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error,
                                                       std::size_t maxBytes = kMaxReadFileBytes);
// The same, for callers that tell the operator the reason themselves.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// True when an ordinary file of that name exists (a folder does not count).
bool OrdinaryFileExists(const std::string& path);

// Who may read the file that ReplaceFileBytes leaves.
enum class FileAccess {
  // A replaced file keeps its permissions; a new one gets what the umask allows.
  AsBefore,
  // Its owner alone (0600), from the moment the new file exists: for a file holding a secret.
  // Windows keeps access in the folder's rights instead, and this changes nothing there.
  OwnerOnly,
};

// Writes the bytes to a new file beside `path` and then renames it over `path`, so that the file
// being replaced stays whole until the new one is complete and on the disk. A symbolic link is
// followed and the file it names replaced; that file keeps its owner where the user may give it,
// and its permissions as `access` says. Anything but an ordinary file, and a file the user may
// not write, is refused. On failure nothing at `path` has changed, no temporary file is left,
// and `error` says why.
bool ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error, FileAccess access = FileAccess::AsBefore);

// True when ReplaceFileBytes could replace (or create) the file now: it is an ordinary file the
// user may write, or none yet, and its folder takes a new file. Nothing is left changed. A
// program that will keep a file up to date checks this before its work, rather than finding out
// when the work is done.
bool CanReplaceFile(const std::string& path, std::string& error);

// Makes the folders missing on the way to `file`, for their owner alone (0700), as the XDG base
// directory rules ask for the operator's own folders; folders that exist are left as they are.
// False, with `error` saying which folder, when one cannot be made.
bool MakeFoldersFor(const std::string& file, std::string& error);

// The longest name one folder entry may have, in bytes of UTF-8: what Linux's file systems allow
// (on Windows, 255 UTF-16 units, never fewer than the UTF-8 bytes).
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The name of a file kept beside the file `name` (a temporary copy, a lock): `prefix`, the name,
// `suffix`. A name so long that this would pass kMaxFileNameBytes is shortened at a character's
// end and followed by a hash of the whole name, so that the companion can still be made and
// different names still get different companions.
std::string CompanionFileName(std::string_view name, std::string_view prefix,
                              std::string_view suffix);

namespace detail {
// The rename step, replaceable so that tests can make it fail as a full or vanished disk would.
using RenameCall = int (*)(const char* from, const char* to);
bool ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error, RenameCall rename,
                      FileAccess access = FileAccess::AsBefore);
}  // namespace detail

}  // namespace krv
