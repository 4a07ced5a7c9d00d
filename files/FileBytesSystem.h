// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Between FileBytes.cpp and the file of this system (FileBytesPosix.cpp or FileBytesWindows.cpp):
// the writing rules are the same everywhere, the calls that carry them out are not.

#include <cstddef>
#include <string>

namespace krv::file_bytes {

// Kept in FileBytes.cpp, for both systems.

// Why a file is refused for its size, in words that follow "the file ... ".
std::string TooLarge(std::size_t maxBytes);

// A name beside the target that no other writer of this process or another uses; it is still
// created exclusively, as another program may have picked it all the same.
std::string TemporaryBeside(const std::string& target);

// Given by the system's file.

// What ends a folder's name in a path: Windows takes a backslash as well as a slash.
extern const char* const kFolderSeparators;

// The rename that replaces `to`, as ReplaceFileBytes uses it outside tests; 0 when it is done.
int RenameReplacing(const char* from, const char* to);

bool FolderExists(const std::string& folder);

// One folder, whose parent exists, for its owner alone where the system keeps such permissions.
bool MakeFolder(const std::string& folder);

}  // namespace krv::file_bytes
