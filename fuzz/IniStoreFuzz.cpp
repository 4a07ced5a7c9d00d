// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the per-user store or the system-wide file, which both programs read and write
// without Qt and which anyone may have edited by hand. Whatever the reader takes for an INI file,
// storing a value in it must give that value back and change no other value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/IniFile.h"

namespace {

constexpr std::pair<std::string_view, std::string_view> kValues[] = {
    {"KeyCode", "JIS2PWD"}, {"KeyCode", "File"}, {"JIS2", "DefaultPasswordHash"}};

bool Same(const krv::StoredText& a, const krv::StoredText& b) {
  return a.text == b.text && a.problem == b.problem && a.present == b.present;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  for (const auto& [section, key] : kValues) krv::IniValue(file, section, key);

  // The last bytes (up to the first NUL from the end) are the value to store, so that a corpus
  // file holds both.
  std::size_t split = size;
  while (split > 0 && data[split - 1] != 0) --split;
  const std::span<const std::uint8_t> before = file.first(split > 0 ? split - 1 : size);
  const std::string value(reinterpret_cast<const char*>(data + split), size - split);
  for (const auto& [section, key] : kValues) {
    std::string problem;
    const std::optional<std::vector<std::uint8_t>> after =
        krv::IniWithValue(before, section, key, value, problem);
    if (!after)
      continue;
    if (krv::IniValue(*after, section, key).text != value)
      std::abort();
    for (const auto& [otherSection, otherKey] : kValues) {
      if ((otherSection != section || otherKey != key) &&
          !Same(krv::IniValue(*after, otherSection, otherKey),
                krv::IniValue(before, otherSection, otherKey))) {
        std::abort();
      }
    }
  }
  return 0;
}
