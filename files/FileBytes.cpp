// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileBytes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "files/FileBytesSystem.h"

namespace krv {

namespace file_bytes {

// Holds the parts of file writing that are the same on each system, and leaves the disk work to
// the calls declared in FileBytesSystem.h. A replacement gets its temporary name from
// TemporaryBeside, which has CompanionFileName keep it within the length limit. The atomic counter
// behind those names is the only state kept between calls.
std::string TooLarge(std::size_t maxBytes) {
  return "it is larger than " + std::to_string(maxBytes / 1024) +
         " KiB, far more than such a file holds (is it the right file?)";
}

std::string TemporaryBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // Only the part after the last separator may be shortened, as the limit holds for one entry, not
  // the path: "/a/b.map" splits into "/a/" and "b.map".
  const std::size_t slash = target.find_last_of(kFolderSeparators);
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, nameStart) +
         CompanionFileName(std::string_view(target).substr(nameStart), "",
                           ".tmp-" + std::to_string(stamp) + "-" + std::to_string(counter++));
}

}  // namespace file_bytes

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  std::string ignored;
  return ReadFileBytes(path, ignored);
}

bool ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error, FileAccess access) {
  return detail::ReplaceFileBytes(path, bytes, error, file_bytes::RenameReplacing, access);
}

namespace {

std::string FolderAbove(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

bool MakeFoldersFor(const std::string& file, std::string& error) {
  std::vector<std::string> missing;
  // Climbs until a folder exists or no path is left. For /a/b/c/f with only /a present, this lists
  // /a/b/c, then /a/b.
  for (std::string folder = FolderAbove(file); !folder.empty() && !file_bytes::FolderExists(folder);
       folder = FolderAbove(folder)) {
    missing.push_back(folder);
  }
  // Walked backwards because MakeFolder needs the parent to exist. A failure leaves the folders
  // already made.
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (!file_bytes::MakeFolder(*folder)) {
      error = "its folder " + *folder + " cannot be made";
      return false;
    }
  }
  return true;
}

std::string CompanionFileName(std::string_view name, std::string_view prefix,
                              std::string_view suffix) {
  std::string whole = std::string(prefix) + std::string(name) + std::string(suffix);
  if (whole.size() <= kMaxFileNameBytes)
    return whole;
  // FNV-1a: the same name gives the same companion in every program and on every run.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string mark = "~";
  for (int shift = 60; shift >= 0; shift -= 4) mark += kHex[(hash >> shift) & 0xF];
  // The mark takes 17 bytes, so prefix and suffix may total at most 238, or this unsigned
  // subtraction wraps round. A 20-byte suffix alone leaves room for 218 bytes of the name.
  const std::size_t room = kMaxFileNameBytes - prefix.size() - suffix.size() - mark.size();
  std::size_t keep = std::min(room, name.size());
  // A UTF-8 character is kept whole or not at all: half of one is no name on Windows.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
    --keep;
  return std::string(prefix) + std::string(name.substr(0, keep)) + mark + std::string(suffix);
}

}  // namespace krv
