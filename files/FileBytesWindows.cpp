// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileBytes.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "files/FileBytesSystem.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Reads, replaces and probes files through std::filesystem and the standard streams. Paths pass
// through ToPath, whose u8string makes the library take the bytes as UTF-8 rather than in the
// system's code page. A replacement runs CheckTarget, writes a temporary file beside the target,
// closes it and only then renames it. CanReplaceFile takes the same first steps, but removes its
// empty trial file instead.
fs::path ToPath(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

namespace file_bytes {

const char* const kFolderSeparators = "/\\";

int RenameReplacing(const char* from, const char* to) {
  std::error_code code;
  fs::rename(ToPath(from), ToPath(to), code);
  return code ? -1 : 0;
}

bool FolderExists(const std::string& folder) {
  std::error_code error;
  return fs::is_directory(ToPath(folder), error);
}

bool MakeFolder(const std::string& folder) {
  std::error_code error;
  return fs::create_directory(ToPath(folder), error);
}

}  // namespace file_bytes

namespace {

// What would refuse the replacement before any byte is written: anything but an ordinary file,
// or a read-only one.
bool CheckTarget(const std::string& path, std::string& error) {
  std::error_code code;
  // A missing file yields a status for which exists() is false, so it passes both checks and can
  // be created.
  const fs::file_status status = fs::status(ToPath(path), code);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    error = fs::is_directory(status) ? "it is a folder" : "it is not an ordinary file";
    return false;
  }
  // Windows has no owner bits; the library derives this one from the read-only attribute.
  if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    error = "it is read-only";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error,
                                                       std::size_t maxBytes) {
  std::error_code code;
  const fs::path file = ToPath(path);
  // Tested before opening, since a folder would otherwise be reported only as a file that cannot
  // be opened.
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
    // The last read usually comes up short and sets the fail bit, so gcount() decides whether
    // bytes remain. A 70000-byte file gives 65536, then 4464, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      bytes.insert(bytes.end(), chunk, chunk + in.gcount());
      // Checked after each chunk, so at most one chunk beyond the limit is held; a file of exactly
      // maxBytes is accepted.
      if (bytes.size() > maxBytes) {
        error = file_bytes::TooLarge(maxBytes);
        return std::nullopt;
      }
    }
    // Reaching the end sets the eof and fail bits too, so only the bad bit marks a real read
    // error.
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
  const std::string temporary = file_bytes::TemporaryBeside(path);
  try {
    std::ofstream out(ToPath(temporary), std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "the file cannot be created there";
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out now, so that a write error shows in the stream's state before the
    // rename.
    out.flush();
    if (!out) {
      // Closed first, because Windows does not remove a file this stream still holds open.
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
  // The stream went out of scope with the try block, so the temporary file is closed by the time
  // it is renamed.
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
  const std::string temporary = file_bytes::TemporaryBeside(path);
  {
    // The inner block closes the trial file before the removal below.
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

}  // namespace krv
