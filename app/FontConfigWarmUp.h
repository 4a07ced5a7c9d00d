// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace krv {

// The system's font configuration, read on a second thread while the toolkit starts. The window's
// first text needs it, and on Linux parsing it takes about as long as the toolkit's own start, so
// on a machine with a free core the two overlap instead of following each other. Windows has no
// such configuration to parse, and there both do nothing.

// Call before the QApplication is made.
void StartFontConfigWarmUp();
// Call before the first font is used: waits for the reading to end, so that the toolkit does not
// parse the same files a second time meanwhile. Does nothing when no reading was started.
void FinishFontConfigWarmUp();

}  // namespace krv
