// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace krv {

// An exclusive lock that programs sharing one file hold while they read it, change it and write
// it back, so that none of them writes over what another wrote meanwhile.
//
// The lock is not taken on the file itself: ReplaceFileBytes puts a new file in its place by a
// rename, and a lock on the old file stays with the old file. A program waiting for it would get
// it once the holder was done, and then read and replace a file that is no longer the one there,
// while a third program locked the new file at the same time. The lock is taken instead on a
// small companion file beside it (".NAME.lock", empty), which nothing ever replaces or removes:
// removing it after use would bring the same race back, for a waiter would then hold a lock on a
// file that a newcomer no longer finds. Locking the folder instead would need no companion file,
// but Windows locks only files.
//
// The lock belongs to the open file, not the process (flock on Linux, LockFileEx on Windows): two
// holders in one process exclude each other too, and a program that is killed lets go of it.
class FileLock {
 public:
  // Waits until this program holds the lock for `path`. nullopt when the companion file cannot
  // be opened or made; `error` then says why, in words that follow "the file ... ".
  static std::optional<FileLock> Acquire(const std::string& path, std::string& error);
  // The companion file of `path`: beside the file that a chain of links ends at, so that every
  // name for one file gives the same lock.
  static std::string CompanionPath(const std::string& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
#ifdef _WIN32
  using Handle = void*;
  static constexpr Handle kNone = nullptr;
#else
  using Handle = int;
  static constexpr Handle kNone = -1;
#endif
  explicit FileLock(Handle handle) : handle_(handle) {}
  void Release();

  Handle handle_ = kNone;
};

}  // namespace krv
