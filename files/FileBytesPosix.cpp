// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/FileBytesSystem.h"

namespace krv {

namespace file_bytes {

const char* const kFolderSeparators = "/";

int RenameReplacing(const char* from, const char* to) {
  return ::rename(from, to);
}

bool FolderExists(const std::string& folder) {
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MakeFolder(const std::string& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace file_bytes

namespace {

std::string SystemReason(int number) {
  return std::strerror(number);
}

// The file a chain of symbolic links ends at, which is the file to replace: replacing the link
// itself would cut it off from the file the operator meant.
std::optional<std::string> FollowLinks(std::string path, std::string& error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
      return path;
    std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) {
      error = "its symbolic link cannot be read (" + SystemReason(errno) + ")";
      return std::nullopt;
    }
    link.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    path = link.starts_with('/') || slash == std::string::npos ? link
                                                               : path.substr(0, slash + 1) + link;
  }
  error = "its symbolic links go round in a circle";
  return std::nullopt;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The file a replacement of `path` writes, and what it is now.
struct Target {
  std::string path;
  bool exists = false;
  struct stat status {};
};

// What would refuse the replacement before any byte is written.
std::optional<Target> CheckTarget(const std::string& path, std::string& error) {
  std::optional<std::string> followed = FollowLinks(path, error);
  if (!followed)
    return std::nullopt;
  Target target{std::move(*followed)};
  target.exists = ::lstat(target.path.c_str(), &target.status) == 0;
  // A missing folder, or a file where a folder should be, is for the creation to report: it
  // says the file cannot be made there, which is what the operator has to fix.
  if (!target.exists && errno != ENOENT && errno != ENOTDIR) {
    error = "it cannot be looked at (" + SystemReason(errno) + ")";
    return std::nullopt;
  }
  if (target.exists && S_ISDIR(target.status.st_mode)) {
    error = "it is a folder";
    return std::nullopt;
  }
  // Replacing a device, a pipe or a socket with a plain file would break whatever uses it.
  if (target.exists && !S_ISREG(target.status.st_mode)) {
    error = "it is not an ordinary file (a device, a pipe or a socket), so it is not replaced";
    return std::nullopt;
  }
  // The rename needs only the folder's permission; the file's own says whether it may change.
  if (target.exists && ::access(target.path.c_str(), W_OK) != 0) {
    error = "it is read-only for this user (" + SystemReason(errno) + ")";
    return std::nullopt;
  }
  return target;
}

// Once the rename is done the new file is in place; the folder is synced so that the rename
// survives a power cut, but a folder that cannot be synced does not undo the replacement.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error,
                                                       std::size_t maxBytes) {
  int fd;
  // Opened without waiting: a named pipe no program writes to would otherwise hold the open, and
  // the window or the command with it, for ever. Reads wait again as usual, so a pipe with a
  // writer is read whole and one without reads as empty.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno == ENOENT ? std::string(kFileDoesNotExist)
                            : "it cannot be opened (" + SystemReason(errno) + ")";
    return std::nullopt;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1)
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::vector<std::uint8_t> bytes;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    error = "it is a folder";
  } else {
    std::uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0) {
        error = "reading it failed (" + SystemReason(errno) + ")";
        break;
      }
      if (n == 0) {
        ::close(fd);
        return bytes;
      }
      bytes.insert(bytes.end(), chunk, chunk + n);
      // Counted as it comes: a pipe or a special file has no size to check beforehand.
      if (bytes.size() > maxBytes) {
        error = file_bytes::TooLarge(maxBytes);
        break;
      }
    }
  }
  ::close(fd);
  return std::nullopt;
}

bool OrdinaryFileExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace detail {

bool ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error, RenameCall rename, FileAccess access) {
  const std::optional<Target> checked = CheckTarget(path, error);
  if (!checked)
    return false;
  const std::string& target = checked->path;
  const bool exists = checked->exists;
  const struct stat& existing = checked->status;

  const std::string temporary = file_bytes::TemporaryBeside(target);
  // Until it has the target's permissions the new file is readable by its owner only, so a
  // private file is never briefly open to others; a new file gets what the umask allows.
  const bool ownerOnly = access == FileAccess::OwnerOnly;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        exists || ownerOnly ? 0600 : 0666);
  if (fd < 0) {
    error = "the file cannot be created there (" + SystemReason(errno) + ")";
    return false;
  }
  const auto fail = [&](std::string why) {
    ::unlink(temporary.c_str());
    error = std::move(why);
    return false;
  };
  if (!WriteAll(fd, bytes)) {
    const int number = errno;
    ::close(fd);
    return fail("the file cannot be written (" + SystemReason(number) + ")");
  }
  if (exists) {
    // Giving the file to its owner is allowed to fail for an ordinary user, who then owns the
    // new file; the permissions are set after it, as a change of owner clears the set-ID bits.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        // Kept as this user's.
      }
    }
    if (::fchmod(fd, ownerOnly ? 0600 : existing.st_mode & 07777) != 0) {
      const int number = errno;
      ::close(fd);
      return fail("the file's permissions cannot be kept (" + SystemReason(number) + ")");
    }
  }
  if (::fsync(fd) != 0) {
    const int number = errno;
    ::close(fd);
    return fail("the file cannot be written to the disk (" + SystemReason(number) + ")");
  }
  if (::close(fd) != 0)
    return fail("the file cannot be written to the disk (" + SystemReason(errno) + ")");
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    return fail("the file cannot be replaced (" + SystemReason(errno) + ")");
  }
  SyncFolder(FolderOf(target));
  return true;
}

}  // namespace detail

bool CanReplaceFile(const std::string& path, std::string& error) {
  const std::optional<Target> target = CheckTarget(path, error);
  if (!target)
    return false;
  // The new file is made beside the old one, so the folder must take one: the only sure test,
  // for root too, is to make one.
  const std::string temporary = file_bytes::TemporaryBeside(target->path);
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "the file cannot be created there (" + SystemReason(errno) + ")";
    return false;
  }
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

}  // namespace krv
