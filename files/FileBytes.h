#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace krv {

// Paths are UTF-8 on every platform.

// The whole file; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// True when an ordinary file of that name exists (a folder does not count).
bool OrdinaryFileExists(const std::string& path);

// Writes the bytes to a new file beside `path` and then renames it over `path`, so that the file
// being replaced stays whole until the new one is complete. On failure nothing at `path` has
// changed and `error` says why.
bool ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error);

}  // namespace krv
