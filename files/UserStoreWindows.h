// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows side of the per-user store: the registry key where the window keeps it, read and
// written without Qt as Qt's settings class reads and writes it.
#ifdef _WIN32

#include <optional>
#include <string>
#include <string_view>

#include "files/IniFile.h"

namespace krv {

// The key under HKEY_CURRENT_USER; each section is a key below it, each key a REG_SZ value.
inline constexpr const wchar_t* kUserStoreRegistryKey =
    L"Software\\VB and VBA Program Settings\\USB";

// The registry key as the operator is told.
std::string UserStoreRegistryName();

// One value. A value that is not a text the window stored (another type, far too long, one of
// Qt's own types) gives a problem that names it.
StoredText UserStoreRegistryValue(std::string_view section, std::string_view key);

// Keeps `value` as a REG_SZ value, its leading "@" doubled as Qt writes a text.
bool WriteUserStoreRegistryValue(std::string_view section, std::string_view key,
                                 std::string_view value, std::string& error);

// The text of a registry value as Qt reads a stored text back: its leading "@" doubled, a single
// one marking one of Qt's own types (no text). The string is UTF-16, as the registry keeps it.
std::optional<std::string> RegistryText(std::wstring_view value);

}  // namespace krv

#endif
