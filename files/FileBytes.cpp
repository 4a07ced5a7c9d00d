// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileBytes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace krv {
namespace {

#ifdef _WIN32
constexpr const char* kFolderSeparators = "/\\";
#else
constexpr const char* kFolderSeparators = "/";
#endif

std::string TooLarge(std::size_t maxBytes) {
  return "it is larger than " + std::to_string(maxBytes / 1024) +
         " KiB, far more than such a file holds (is it the right file?)";
}

// A name beside the target that no other writer of this process or another uses; it is still
// created exclusively, as another program may have picked it all the same.
std::string TemporaryBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::size_t slash = target.find_last_of(kFolderSeparators);
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, nameStart) +
         CompanionFileName(std::string_view(target).substr(nameStart), "",
                           ".tmp-" + std::to_string(stamp) + "-" + std::to_string(counter++));
}

#ifdef _WIN32

namespace fs = std::filesystem;

fs::path ToPath(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

int RenameReplacing(const char* from, const char* to) {
  std::error_code code;
  fs::rename(ToPath(from), ToPath(to), code);
  return code ? -1 : 0;
}

// What would refuse the replacement before any byte is written: anything but an ordinary file,
// or a read-only one.
bool CheckTarget(const std::string& path, std::string& error) {
  std::error_code code;
  const fs::file_status status = fs::status(ToPath(path), code);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    error = fs::is_directory(status) ? "it is a folder" : "it is not an ordinary file";
    return false;
  }
  if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    error = "it is read-only";
    return false;
  }
  return true;
}

#else

int RenameReplacing(const char* from, const char* to) {
  return ::rename(from, to);
}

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

#endif

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  std::string ignored;
  return ReadFileBytes(path, ignored);
}

#ifdef _WIN32

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error,
                                                       std::size_t maxBytes) {
  std::error_code code;
  const fs::path file = ToPath(path);
  if (fs::is_directory(file, code)) {
    error = "it is a folder";
    return std::nullopt;
  }
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = fs::exists(file, code) ? "it cannot be opened" : std::string(kFileDoesNotExist);
      return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      bytes.insert(bytes.end(), chunk, chunk + in.gcount());
      if (bytes.size() > maxBytes) {
        error = TooLarge(maxBytes);
        return std::nullopt;
      }
    }
    if (in.bad()) {
      error = "reading it failed";
      return std::nullopt;
    }
    return bytes;
  } catch (const std::exception&) {
    error = "reading it failed";
    return std::nullopt;
  }
}

bool OrdinaryFileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(ToPath(path), error);
}

namespace detail {

bool ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error, RenameCall rename, FileAccess) {
  if (!CheckTarget(path, error))
    return false;
  std::error_code code;
  const std::string temporary = TemporaryBeside(path);
  try {
    std::ofstream out(ToPath(temporary), std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "the file cannot be created there";
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(ToPath(temporary), code);
      error = "the file cannot be written (is the disk full?)";
      return false;
    }
  } catch (const std::exception&) {
    fs::remove(ToPath(temporary), code);
    error = "the file cannot be written";
    return false;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    fs::remove(ToPath(temporary), code);
    error = "the file cannot be replaced (is it read-only or in use?)";
    return false;
  }
  return true;
}

}  // namespace detail

bool CanReplaceFile(const std::string& path, std::string& error) {
  if (!CheckTarget(path, error))
    return false;
  const std::string temporary = TemporaryBeside(path);
  {
    std::ofstream out(ToPath(temporary), std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "the file cannot be created there";
      return false;
    }
  }
  std::error_code code;
  fs::remove(ToPath(temporary), code);
  return true;
}

#else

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
        error = TooLarge(maxBytes);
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

  const std::string temporary = TemporaryBeside(target);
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
  const std::string temporary = TemporaryBeside(target->path);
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

#endif

bool ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error, FileAccess access) {
  return detail::ReplaceFileBytes(path, bytes, error, RenameReplacing, access);
}

namespace {

std::string FolderAbove(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool FolderExists(const std::string& folder) {
#ifdef _WIN32
  std::error_code error;
  return std::filesystem::is_directory(
      std::filesystem::path(std::u8string(folder.begin(), folder.end())), error);
#else
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

bool MakeFolder(const std::string& folder) {
#ifdef _WIN32
  std::error_code error;
  return std::filesystem::create_directory(
      std::filesystem::path(std::u8string(folder.begin(), folder.end())), error);
#else
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
#endif
}

}  // namespace

bool MakeFoldersFor(const std::string& file, std::string& error) {
  std::vector<std::string> missing;
  for (std::string folder = FolderAbove(file); !folder.empty() && !FolderExists(folder);
       folder = FolderAbove(folder)) {
    missing.push_back(folder);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (!MakeFolder(*folder)) {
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
  const std::size_t room = kMaxFileNameBytes - prefix.size() - suffix.size() - mark.size();
  std::size_t keep = std::min(room, name.size());
  // A UTF-8 character is kept whole or not at all: half of one is no name on Windows.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
    --keep;
  return std::string(prefix) + std::string(name.substr(0, keep)) + mark + std::string(suffix);
}

}  // namespace krv
