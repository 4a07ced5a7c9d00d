// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ShippedFolders.h"

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "files/UserStore.h"

// The installation's data folder as seen from the program's folder; the build sets it from the
// install layout.
#ifndef KRV_DATA_FOLDER_FROM_PROGRAM
#define KRV_DATA_FOLDER_FROM_PROGRAM "../share/krvconfig"
#endif

namespace krv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderName = "krvconfig";

// Going through char8_t makes the path take the bytes as UTF-8; from a plain std::string, Windows
// would read them in its narrow code page.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// ".." resolved without asking the file system.
std::string Joined(const std::string& folder, std::string_view below) {
  // "/opt/krv/bin" with "../share/krvconfig" gives "/opt/krv/share/krvconfig". `below` must be
  // relative: an absolute path on the right of "/" replaces the folder.
  return Utf8((PathOf(folder) / fs::path(below)).lexically_normal());
}

#ifdef _WIN32

std::string ProcessFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut, and the returned length then equals the buffer's size. Only
    // a shorter length proves the path whole, so otherwise the buffer doubles and the call is
    // repeated.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return Utf8(fs::path(path).parent_path());
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  std::string path;
  if (SHGetKnownFolderPath(id, 0, nullptr, &folder) == S_OK && folder)
    path = Utf8(fs::path(folder));
  // The shell's string is to be freed whether or not the call succeeded; a null pointer is allowed
  // here.
  CoTaskMemFree(folder);
  return path;
}

// The operator's configuration folder on Windows is the local application data folder, and the
// shared data folder the machine-wide one, as Qt's standard locations name them.
std::vector<std::string> UserConfigFolders() {
  const std::string local = KnownFolder(FOLDERID_LocalAppData);
  // Without this test, an unknown folder would turn into the relative path "krvconfig", looked up
  // wherever the program was started.
  return local.empty() ? std::vector<std::string>{} : std::vector{Joined(local, kFolderName)};
}

std::vector<std::string> SystemDataFolders() {
  const std::string common = KnownFolder(FOLDERID_ProgramData);
  return common.empty() ? std::vector<std::string>{} : std::vector{Joined(common, kFolderName)};
}

#else

std::string ProcessFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long target silently and adds no NUL, so a completely filled buffer counts as
  // a failure, not as a path.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return {};
  path.resize(static_cast<std::size_t>(length));
  return Utf8(PathOf(path).parent_path());
}

// The same folder the per-user store is in.
std::vector<std::string> UserConfigFolders() {
  const std::string folder = UserConfigFolder();
  if (folder.empty())
    return {};
  return {Joined(folder, kFolderName)};
}

std::vector<std::string> SystemDataFolders() {
  const char* xdg = std::getenv("XDG_DATA_DIRS");
  const std::string_view dirs = xdg && xdg[0] ? xdg : "/usr/local/share:/usr/share";
  std::vector<std::string> folders;
  // `start` passes the end only after the last piece. "/a:/b" has size 5: the pieces run from 0 to
  // 2 and from 3 to 5, then `start` is 6 and the loop ends. With a ":" at the end, `start` equals
  // the size once, which substr allows, and the empty piece is dropped below.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string_view dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/')
      folders.push_back(Joined(std::string(dir), kFolderName));
    start = end + 1;
  }
  return folders;
}

#endif

}  // namespace

// An empty `programFolder` leaves out both folders derived from it. Repeats are not removed here:
// for a program in /usr/bin, "../share/krvconfig" is /usr/share/krvconfig, which the default
// system list names again, and ShippedFileCandidates keeps just the first.
ShippedFileFolders ShippedFolders(const std::string& programFolder) {
  ShippedFileFolders folders;
  folders.userConfigFolders = UserConfigFolders();
  if (!programFolder.empty()) {
    folders.programFolder = Utf8(PathOf(programFolder).lexically_normal());
    folders.systemDataFolders.push_back(Joined(programFolder, KRV_DATA_FOLDER_FROM_PROGRAM));
  }
  for (std::string& folder : SystemDataFolders())
    folders.systemDataFolders.push_back(std::move(folder));
  return folders;
}

std::string RunningProgramFolder() {
  return ProcessFolder();
}

}  // namespace krv
