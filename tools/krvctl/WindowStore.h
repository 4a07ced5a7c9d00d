#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/IniFile.h"

namespace krv::ctl {

// The utility's per-user store, shared with its window, so that the command line and the window
// agree on the layout file and the JIS2 password. The window keeps it with Qt's settings class:
// in INI format on Linux, in the registry on Windows. The command line only reads it, with the
// readers below, and so starts without loading Qt.

#ifndef _WIN32
// Where Qt keeps the INI file of the application title "USB": $XDG_CONFIG_HOME/USB.ini, or
// ~/.config/USB.ini when that is not set.
std::string UserStoreFile();
#endif
// The system-wide file of the same title, where an administrator puts settings for every user:
// /etc/xdg/USB.ini, or USB.ini in Windows' machine-wide application data folder (ProgramData).
std::string SystemStoreFile();

// Where the per-user store is, as the operator is told: the INI file, or the registry key.
std::string UserStoreName();

// One value of the per-user store. A store that exists but cannot be read gives a problem,
// never "nothing stored".
using StoreValue = StoredText;
StoreValue UserStoreValue(std::string_view section, std::string_view key);

// The layout file chosen last in the window ("KeyCode", "File"); no text when none was chosen.
StoreValue RememberedLayoutFile();

#ifdef _WIN32
// The registry key under HKEY_CURRENT_USER where the window keeps its per-user store.
inline constexpr const wchar_t* kUserStoreRegistryKey =
    L"Software\\VB and VBA Program Settings\\USB";

// The text of a registry value as Qt reads a stored text back: its leading "@" doubled, a single
// one marking one of Qt's own types (no text). The string is UTF-16, as the registry keeps it.
std::optional<std::string> RegistryText(std::wstring_view value);
#endif

}  // namespace krv::ctl
