// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileLock.h"

#include <filesystem>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#endif

#include "files/FileBytes.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string FileLock::CompanionPath(const std::string& path) {
  std::error_code error;
  fs::path file = fs::weakly_canonical(ToPath(path), error);
  if (error)
    file = ToPath(path);
  fs::path companion = file;
  const std::u8string name = file.filename().u8string();
  const std::string lockName =
      CompanionFileName(std::string(name.begin(), name.end()), ".", ".lock");
  companion.replace_filename(std::u8string(lockName.begin(), lockName.end()));
  return FromPath(companion);
}

#ifdef _WIN32

std::optional<FileLock> FileLock::Acquire(const std::string& path, std::string& error) {
  const std::string companion = CompanionPath(path);
  // Read access is all a lock needs, so a companion file made by another user serves as well.
  HANDLE handle = CreateFileW(ToPath(companion).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = "its lock file " + companion + " cannot be opened (Windows error " +
            std::to_string(GetLastError()) + ")";
    return std::nullopt;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    error = "its lock file " + companion +
            " is not an ordinary file; remove it, and it is made again as it should be";
    CloseHandle(handle);
    return std::nullopt;
  }
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    error = "its lock file " + companion + " cannot be locked (Windows error " +
            std::to_string(GetLastError()) + ")";
    CloseHandle(handle);
    return std::nullopt;
  }
  return FileLock(handle);
}

void FileLock::Release() {
  if (handle_ == kNone)
    return;
  OVERLAPPED whole{};
  UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(handle_);
  handle_ = kNone;
}

#else

std::optional<FileLock> FileLock::Acquire(const std::string& path, std::string& error) {
  const std::string companion = CompanionPath(path);
  // Read access is all flock needs, so a companion file made by another user serves as well.
  // Opened without waiting: a named pipe in its place would hold the open, and the program with
  // it, for ever.
  int fd;
  do {
    fd = ::open(companion.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = "its lock file " + companion + " cannot be opened (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  // A pipe, a device or a folder locks nothing that the other programs see as this file's lock.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "its lock file " + companion +
            " is not an ordinary file; remove it, and it is made again as it should be";
    ::close(fd);
    return std::nullopt;
  }
  // A signal that a program catches (watch's Ctrl+C) interrupts the wait; the lock is still
  // wanted, as the readers' memory is saved on the way out.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      error = "its lock file " + companion + " cannot be locked (" + std::strerror(errno) + ")";
      ::close(fd);
      return std::nullopt;
    }
  }
  return FileLock(fd);
}

void FileLock::Release() {
  if (handle_ == kNone)
    return;
  // Closing the only descriptor of the open file lets go of the lock.
  ::close(handle_);
  handle_ = kNone;
}

#endif

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

FileLock::~FileLock() {
  Release();
}

}  // namespace krv
