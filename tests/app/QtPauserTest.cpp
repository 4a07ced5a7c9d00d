#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <ctime>

#include "app/QtPauser.h"

namespace krv {
namespace {

using Clock = std::chrono::steady_clock;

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
  QTimer::singleShot(20, [&] { handled = true; });
  pauser.PauseWithEvents(200);
  EXPECT_TRUE(handled);
}

TEST(QtPauserTest, WaitingLeavesTheProcessorIdle) {
  QtPauser pauser;
  const std::clock_t cpuBefore = std::clock();
  pauser.PauseWithEvents(400);
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  EXPECT_LT(cpuMs, 100.0);
}

}  // namespace
}  // namespace krv
