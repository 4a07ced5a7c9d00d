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
#include <unistd.h>
#endif

#include "files/FileBytes.h"
#include "files/FileLock.h"
#include "notation/TextLines.h"

namespace krv {
namespace {

#ifndef _WIN32
constexpr std::string_view kStoreFileName = "USB.ini";
constexpr std::string_view kNoStoreFolder =
    "The per-user store USB.ini cannot be found: neither XDG_CONFIG_HOME nor HOME names an "
    "absolute folder, and this account has no home folder. Set HOME to your home folder.";
#endif

bool WriteIniFileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = "The file " + path + " cannot be written: " + why + ".";
    return false;
  };
  std::string why;
  // The lock file goes beside the store, so its folder is needed first.
  if (!MakeFoldersFor(path, why))
    return fail(why);
  // The window and krvctl, or two windows, may each be saving a value: read under the lock, so
  // that what another program saved meanwhile is kept and only this key changes.
  const std::optional<FileLock> lock = FileLock::Acquire(path, why);
  if (!lock)
    return fail(why);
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
  // Every program refuses a store larger than this when it reads one.
  if (edited->size() > kMaxReadFileBytes) {
    return fail("the value would make it larger than " + std::to_string(kMaxReadFileBytes / 1024) +
                " KiB, the most a store may hold, so it is left as it is");
  }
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
#else
  if (iniFile_.empty())
    return {std::nullopt, std::string(kNoStoreFolder)};
#endif
  return IniFileValue(iniFile_, section, key);
}

bool UserStore::Write(std::string_view section, std::string_view key, std::string_view value,
                      std::string& error) {
#ifdef _WIN32
  if (iniFile_.empty())
    return WriteUserStoreRegistryValue(section, key, value, error);
#else
  if (iniFile_.empty()) {
    error = kNoStoreFolder;
    return false;
  }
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
#else
  if (iniFile_.empty())
    return "the per-user store " + std::string(kStoreFileName) + " (no folder is known for it)";
#endif
  return iniFile_;
}

#ifndef _WIN32

namespace {

// The account's home folder as the system's account list gives it. Read from the file rather
// than asked of the C library: krvctl is linked statically, and the library's account lookup
// would load the running system's own modules into it.
std::string AccountHomeFolder() {
  const std::optional<std::vector<std::uint8_t>> accounts = ReadFileBytes("/etc/passwd");
  if (!accounts)
    return {};
  const std::string uid = std::to_string(::geteuid());
  for (const std::span<const std::uint8_t> line : SplitLines(*accounts)) {
    // name:password:uid:gid:comment:home:shell
    std::vector<std::string_view> fields;
    std::string_view rest(reinterpret_cast<const char*>(line.data()), line.size());
    for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos;) {
      fields.push_back(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
    fields.push_back(rest);
    if (fields.size() >= 6 && fields[2] == uid && fields[5].starts_with('/'))
      return std::string(fields[5]);
  }
  return {};
}

// HOME, or the account's home folder when HOME names none: a relative or empty HOME would put
// the store in whichever folder the program starts in, or at the root.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    return home;
  return AccountHomeFolder();
}

}  // namespace

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/')
    return xdg;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string UserStoreFile() {
  const std::string folder = UserConfigFolder();
  return folder.empty() ? std::string() : folder + "/" + std::string(kStoreFileName);
}

std::string SystemStoreFile() {
  return "/etc/xdg/" + std::string(kStoreFileName);
}

#endif

}  // namespace krv
