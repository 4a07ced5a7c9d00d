// Any bytes as the per-user store or the system-wide file, which both programs read without Qt and
// which anyone may have edited by hand.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "files/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  for (const auto& [section, key] : {std::pair{"KeyCode", "JIS2PWD"}, std::pair{"KeyCode", "File"},
                                     std::pair{"JIS2", "DefaultPasswordHash"}}) {
    krv::IniValue(file, section, key);
  }
  return 0;
}
