// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/QtPauser.h"

namespace krv {
namespace {

using Clock = std::chrono::steady_clock;

// Processor time used by this process so far. On Windows std::clock() counts time since the
// start of the process, idle or not.
double ProcessorMs() {
#ifdef _WIN32
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
    return 0.0;
  // A FILETIME holds a 64-bit count of 100-nanosecond units in two 32-bit halves; the high half is
  // widened before the shift so that its bits are kept.
  const auto hundredNs = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // 10,000 units make a millisecond: 2,500,000 units of kernel and user time together give 250.0.
  return static_cast<double>(hundredNs(kernel) + hundredNs(user)) / 10000.0;
#else
  return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

TEST(QtPauserTest, NeverReturnsBeforeTheTimeAsked) {
  QtPauser pauser;
  for (const unsigned ms : {0u, 1u, 7u, 16u, 120u}) {
    const Clock::time_point start = Clock::now();
    pauser.PauseWithEvents(ms);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ms)) << ms << " ms";
  }
}

TEST(QtPauserTest, TheWindowKeepsHandlingEventsWhileWaiting) {
  QtPauser pauser;
  bool handled = false;
  // The timer can fire only while events are being processed, so the flag is set only if the pause
  // itself handles them.
  QTimer::singleShot(20, [&] { handled = true; });
  pauser.PauseWithEvents(200);
  EXPECT_TRUE(handled);
}

TEST(QtPauserTest, WaitingLeavesTheProcessorIdle) {
  QtPauser pauser;
  const double cpuBefore = ProcessorMs();
  pauser.PauseWithEvents(400);
  // A loop spinning for the full 400 ms would use about that much processor time, well over this
  // limit.
  EXPECT_LT(ProcessorMs() - cpuBefore, 100.0);
}

}  // namespace
}  // namespace krv
