#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace krv::ctl {

// The utility's per-user store, shared with its window, so that the command line and the window
// agree on the layout file and the JIS2 password. The window keeps it with Qt's settings class
// in INI format; the command line only reads it, with the reader below, and so starts without
// loading Qt.

// Where Qt keeps the INI file of the application title "USB": $XDG_CONFIG_HOME/USB.ini, or
// ~/.config/USB.ini when that is not set.
std::string UserStoreFile();
// The system-wide file of the same title, where an administrator puts settings for every user.
std::string SystemStoreFile();

// The text of `section`/`key` in an INI file as Qt writes it (quotes, backslash escapes, the "@"
// of Qt's own types); nullopt when the key is not there or its value is not a single text.
std::optional<std::string> IniValue(std::span<const std::uint8_t> file, std::string_view section,
                                    std::string_view key);
// The same from the file at `path`; nullopt also when the file cannot be read.
std::optional<std::string> IniFileValue(const std::string& path, std::string_view section,
                                        std::string_view key);

// The layout file chosen last in the window ("KeyCode", "File"); nullopt when none was chosen.
std::optional<std::string> RememberedLayoutFile();

}  // namespace krv::ctl
