// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the simulated readers' state file, which scripts and people write by hand.
// Whatever is accepted must be saved as a file that is accepted again, with the same readers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulated/SimulatedState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using krv::SimulatedState;
  const std::vector<std::uint8_t> bytes(data, data + size);
  std::string problem;
  const auto state = SimulatedState::Parse("fuzz.json", bytes, problem);
  if (!state)
    return 0;
  for (const krv::HidInterface& device : state->Interfaces()) state->CheckOpen(device.path);
  const std::string saved = state->Serialized();
  const auto again = SimulatedState::Parse(
      "fuzz.json", std::vector<std::uint8_t>(saved.begin(), saved.end()), problem);
  if (!again || again->Serialized() != saved)
    __builtin_trap();
  return 0;
}
