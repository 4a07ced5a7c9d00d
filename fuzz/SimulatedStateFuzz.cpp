// Any bytes as krvctl's simulated-reader state file, which scripts and people write by hand.
// Whatever is accepted must be saved as a file that is accepted again, with the same readers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/krvctl/SimulatedState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using krv::ctl::SimulatedState;
  const std::vector<std::uint8_t> bytes(data, data + size);
  auto state = SimulatedState::Parse("fuzz.json", bytes);
  if (!state)
    return 0;
  for (const krv::ctl::HidInterface& device : (*state)->Interfaces())
    (*state)->CheckOpen(device.path);
  const std::string saved = (*state)->Serialized();
  auto again =
      SimulatedState::Parse("fuzz.json", std::vector<std::uint8_t>(saved.begin(), saved.end()));
  if (!again || (*again)->Serialized() != saved)
    __builtin_trap();
  return 0;
}
