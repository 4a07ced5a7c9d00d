// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FontConfigWarmUp.h"

#ifndef _WIN32
#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>
#endif

namespace krv {

#ifndef _WIN32
namespace {

// Joined at the latest when the program ends, whichever way it leaves main.
std::jthread& WarmUpThread() {
  static std::jthread thread;
  return thread;
}

}  // namespace

void StartFontConfigWarmUp() {
  std::jthread& thread = WarmUpThread();
  if (thread.joinable())
    return;
  try {
    // fontconfig keeps the first configuration that is complete; the toolkit's own call then
    // finds it ready.
    thread = std::jthread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread to spare: the toolkit reads the configuration itself, as it always can.
  }
}

void FinishFontConfigWarmUp() {
  std::jthread& thread = WarmUpThread();
  if (thread.joinable())
    thread.join();
}
#else
void StartFontConfigWarmUp() {}
void FinishFontConfigWarmUp() {}
#endif

}  // namespace krv
