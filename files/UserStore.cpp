// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/UserStore.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <filesystem>
#include <system_error>

#include "files/UserStoreWindows.h"
#else
#include <sys/stat.h>
#endif

#include "files/FileBytes.h"

namespace krv {
namespace {

std::string FolderOf(const std::string& path) {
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

// The folders missing on the way to the store's file are made for its owner alone, as the XDG
// base directory rules ask; folders that exist are left as they are.
bool MakeFoldersFor(const std::string& file, std::string& error) {
  std::vector<std::string> missing;
  for (std::string folder = FolderOf(file); !folder.empty() && !FolderExists(folder);
       folder = FolderOf(folder)) {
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

bool WriteIniFileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = "The file " + path + " cannot be written: " + why + ".";
    return false;
  };
  std::string why;
  std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, why);
  if (!bytes && why != kFileDoesNotExist)
    return fail(why);
  if (bytes && !OrdinaryFileExists(path))
    return fail("it is not an ordinary file");
  const std::optional<std::vector<std::uint8_t>> edited =
      IniWithValue(bytes ? *bytes : std::vector<std::uint8_t>(), section, key, value, why);
  // What cannot be read is left as it is: rewritten, the values no one could read would be lost.
  if (!edited)
    return fail(why + ", so it is left as it is");
  if (!MakeFoldersFor(path, why))
    return fail(why);
  if (!ReplaceFileBytes(path, *edited, why, FileAccess::OwnerOnly))
    return fail(why);
  return true;
}

}  // namespace

#ifdef _WIN32
// The registry keeps its own access rights, which are the account's.
UserStore::UserStore() {}
#else
UserStore::UserStore() : iniFile_(UserStoreFile()) {}
#endif

UserStore::UserStore(std::string iniFile) : iniFile_(std::move(iniFile)) {}

StoredText UserStore::Read(std::string_view section, std::string_view key) const {
#ifdef _WIN32
  if (iniFile_.empty())
    return UserStoreRegistryValue(section, key);
#endif
  return IniFileValue(iniFile_, section, key);
}

bool UserStore::Write(std::string_view section, std::string_view key, std::string_view value,
                      std::string& error) {
#ifdef _WIN32
  if (iniFile_.empty())
    return WriteUserStoreRegistryValue(section, key, value, error);
#endif
  return WriteIniFileValue(iniFile_, section, key, value, error);
}

bool UserStore::Write(std::string_view section, std::string_view key, std::string_view value) {
  std::string ignored;
  return Write(section, key, value, ignored);
}

std::string UserStore::Name() const {
#ifdef _WIN32
  if (iniFile_.empty())
    return UserStoreRegistryName();
#endif
  return iniFile_;
}

#ifndef _WIN32

namespace {
constexpr std::string_view kStoreFileName = "USB.ini";
}  // namespace

std::string UserStoreFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/')
    return std::string(xdg) + "/" + std::string(kStoreFileName);
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/" + std::string(kStoreFileName);
}

std::string SystemStoreFile() {
  return "/etc/xdg/" + std::string(kStoreFileName);
}

#endif

}  // namespace krv
