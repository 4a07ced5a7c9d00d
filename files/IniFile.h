#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace krv {

// The per-user store and the administrator's system-wide file are INI files as Qt's settings
// class writes them: quotes, backslash escapes, "@" marking Qt's own types, a value continued
// after a backslash. They are read here without Qt, so that the command line and the window's
// password check read them alike.

// A value read from a store: its text, or nothing when the value is not there. `problem` says
// why the store itself cannot be used; a store with a problem holds no value at all, so that a
// file that cannot be read is never taken for a file that holds nothing.
struct StoredText {
  std::optional<std::string> text;
  std::string problem;
};

// The text of `section`/`key` in INI bytes. A key whose value is not a single text (a list, one of
// Qt's own types) has no text. Bytes that are no INI file give a problem.
StoredText IniValue(std::span<const std::uint8_t> file, std::string_view section,
                    std::string_view key);

// The same from the file at `path`. A file that does not exist holds nothing; one that exists
// but cannot be read, or holds no INI text, gives a problem that names it and says why.
StoredText IniFileValue(const std::string& path, std::string_view section, std::string_view key);

}  // namespace krv
