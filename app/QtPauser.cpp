// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtPauser.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

namespace krv {

void QtPauser::PauseWithEvents(unsigned milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  // Timers may fire a little before their time and the loop may be ended by someone else, so the
  // deadline is checked against the clock rather than trusted to the timer.
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    loop.exec();
    if (timer.isActive()) {
      // The application is quitting: every new event loop would return at once, so waiting in one
      // would spin. Sleep out the rest instead.
      std::this_thread::sleep_until(deadline);
    }
  }
}

}  // namespace krv
