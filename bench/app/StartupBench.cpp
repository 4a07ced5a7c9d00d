// Start-up time and peak memory of the utility beside a bare Qt program, each run as a process
// of its own several times; the medians are compared as ratios.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double milliseconds;
  long peakKilobytes;
};

bool RunOnce(const std::string& program, bool bare, Run& out) {
  std::vector<char*> args{const_cast<char*>(program.c_str())};
  std::string flag = "--bare";
  if (bare)
    args.push_back(flag.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0)
    return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return false;
  }
  out.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  out.peakKilobytes = usage.ru_maxrss;
  return true;
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STARTUP-PROGRAM\n", argv[0]);
    return 2;
  }
  constexpr int kRuns = 9;
  std::vector<double> appTimes, bareTimes;
  std::vector<long> appMemory, bareMemory;
  for (int i = 0; i < kRuns; ++i) {
    Run app{}, bare{};
    if (!RunOnce(argv[1], false, app) || !RunOnce(argv[1], true, bare)) {
      std::fprintf(stderr, "startup: a run failed\n");
      return 1;
    }
    appTimes.push_back(app.milliseconds);
    bareTimes.push_back(bare.milliseconds);
    appMemory.push_back(app.peakKilobytes);
    bareMemory.push_back(bare.peakKilobytes);
  }
  const double timeRatio = Median(appTimes) / Median(bareTimes);
  const double memoryRatio =
      static_cast<double>(Median(appMemory)) / static_cast<double>(Median(bareMemory));
  std::printf(
      "startup: window shown after %.1f ms, bare Qt program %.1f ms (medians of %d); "
      "goal ratio < 1.5; ratio %.3f\n",
      Median(appTimes), Median(bareTimes), kRuns, timeRatio);
  std::printf(
      "startup: peak memory %ld KiB, bare Qt program %ld KiB; goal ratio < 1.3; "
      "ratio %.3f\n",
      Median(appMemory), Median(bareMemory), memoryRatio);
  return 0;
}
