// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "files/IniFile.h"

namespace krv {

// The per-user values the window and krvctl share between runs (the layout file chosen last, the
// scrambled JIS2 password), by section and key. Where classic programs titled "USB" keep them,
// so that values an earlier tool stored are read and kept: on Windows the registry key
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\USB, elsewhere the INI file of the
// title "USB" in the configuration folder. Both are read and written here, by every program.
class UserStore {
 public:
  // The operator's own store.
  UserStore();
  // A store kept in the INI file at `iniFile`: for tests, and for running from a removable drive.
  explicit UserStore(std::string iniFile);

  // The value as it stands in the store now, nothing when none is stored, or why the store
  // cannot be read: a store that exists but cannot be read is never taken for an empty one.
  StoredText Read(std::string_view section, std::string_view key) const;

  // Keeps the value. The INI file keeps every other section and key as it was, is replaced
  // whole (never left half written) and is its owner's alone (0600), as it holds the JIS2
  // password in a reversible form; folders made for it are the owner's alone too (0700). False,
  // with `error` saying why, when the value could not be kept; a store that cannot be read is
  // not written over.
  bool Write(std::string_view section, std::string_view key, std::string_view value,
             std::string& error);
  bool Write(std::string_view section, std::string_view key, std::string_view value);

  // Where the store is, as the operator is told: the INI file, or the registry key.
  std::string Name() const;

 private:
  // Empty for the registry.
  std::string iniFile_;
};

// The section and key of the layout file chosen last in the window.
inline constexpr std::string_view kUserStoreSection = "KeyCode";
inline constexpr std::string_view kLayoutFileKey = "File";

#ifndef _WIN32
// The operator's configuration folder: $XDG_CONFIG_HOME, or ~/.config when that is not set. A
// relative XDG_CONFIG_HOME or HOME is ignored, as the XDG base directory rules ask: it would name
// a different folder for every folder the program starts in. Without HOME the account's home
// folder counts; empty when no absolute folder is known at all.
std::string UserConfigFolder();
// The operator's INI file, USB.ini in that folder; empty when there is none. A store of that name
// can be neither read nor written, and says why.
std::string UserStoreFile();
#endif

// The system-wide file of the same title, where an administrator puts settings for every user:
// /etc/xdg/USB.ini, or USB.ini in Windows' machine-wide application data folder (ProgramData).
std::string SystemStoreFile();

}  // namespace krv
