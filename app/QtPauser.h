// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/DeviceLink.h"

namespace krv {

// Waits for the reader search inside a local event loop, so the window keeps repainting and taking
// input while the thread sleeps between events instead of spinning.
class QtPauser : public Pauser {
 public:
  void PauseWithEvents(unsigned milliseconds) override;
};

}  // namespace krv
