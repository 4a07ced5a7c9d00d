// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ShippedFiles.h"

#include <algorithm>

namespace krv {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// `folder` must not be empty, as back() on an empty string is undefined; ShippedFileCandidates
// skips empty folders before it asks.
bool EndsWithSeparator(const std::string& folder) {
  return folder.back() == '/' || folder.back() == kSeparator;
}

}  // namespace

std::vector<std::string> ShippedFileCandidates(const ShippedFileFolders& folders,
                                               std::string_view fileName) {
  // These pointers refer into `folders`, so they hold only during this call. Their order is the
  // search order.
  std::vector<const std::string*> ordered{&folders.programFolder};
  for (const std::string& folder : folders.userConfigFolders) ordered.push_back(&folder);
  for (const std::string& folder : folders.systemDataFolders) ordered.push_back(&folder);

  std::vector<std::string> candidates;
  for (const std::string* folder : ordered) {
    if (folder->empty())
      continue;
    std::string path = *folder;
    if (!EndsWithSeparator(path))
      path += kSeparator;
    path += fileName;
    // Paths are compared as text once the separator is in place: "/a" and "/a/" give one
    // candidate, while two spellings such as "/a" and "/b/../a" would stay two.
    if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
      candidates.push_back(std::move(path));
  }
  return candidates;
}

std::optional<std::string> FirstExistingFile(
    const std::vector<std::string>& candidates,
    const std::function<bool(const std::string&)>& exists) {
  for (const std::string& candidate : candidates) {
    if (exists(candidate))
      return candidate;
  }
  return std::nullopt;
}

}  // namespace krv
