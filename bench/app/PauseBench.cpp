// SPDX-License-Identifier: GPL-3.0-or-later
// CPU used by the search's one-second pause as a share of its wall time, and the shortest wait
// seen. A busy loop would use about 100%; the wait must never be shorter than asked.
#include <time.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/QtPauser.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  krv::QtPauser pauser;
  constexpr int kWaits = 5;
  double wall = 0;
  double cpu = 0;
  double shortest = 1e9;
  for (int i = 0; i < kWaits; ++i) {
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    pauser.PauseWithEvents(1000);
    const std::chrono::duration<double, std::milli> waited =
        std::chrono::steady_clock::now() - start;
    cpu += CpuSeconds() - cpuStart;
    wall += waited.count() / 1000.0;
    shortest = std::min(shortest, waited.count());
  }
  std::printf(
      "pause, CPU used while waiting %d x 1000 ms: ours %.2f ms of CPU, reference %.0f ms "
      "waited, ratio %.5f (goal <= 0.03)\n",
      kWaits, cpu * 1000.0, wall * 1000.0, cpu / wall);
  // Asked over waited: above 1 would be a wait cut short.
  std::printf(
      "pause, time asked over the shortest wait: ours 1000 ms asked, reference %.3f ms waited, "
      "ratio %.5f (goal <= 1)\n",
      shortest, 1000.0 / shortest);
  return 0;
}
