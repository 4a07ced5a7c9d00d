// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

#include "device/DeviceLink.h"

namespace krv::test {

// Records every wait instead of sleeping. `duringPause` runs inside each wait, where the real
// pauser would process window events: tests use it to click while a search is under way.
class RecordingPauser : public Pauser {
 public:
  void PauseWithEvents(unsigned milliseconds) override {
    waits.push_back(milliseconds);
    if (duringPause)
      duringPause();
  }
  std::vector<unsigned> waits;
  std::function<void()> duringPause;
};

}  // namespace krv::test
