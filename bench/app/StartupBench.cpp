// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to first paint and peak memory of the utility beside a program that shows an empty
// QWidget and one that shows one line of text, each run as a process of its own several times,
// interleaved; the medians are compared as ratios. The text program pays the toolkit's text
// set-up, which any window with a word in it pays and the empty one never does, so on the
// offscreen platform the first-paint goal is against it. Runs on the offscreen platform, and on xcb
// when there is an X display ($DISPLAY, or an Xvfb this bench starts). A program that has not
// painted within a bound is killed and the bench fails, so that a window waiting on a message box
// shows as a failure, not a hang.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 21;
constexpr auto kExitBound = std::chrono::seconds(10);
constexpr double kTimeGoal = 1.3;
constexpr double kMemoryGoal = 1.3;

// Long enough for a loaded machine, short enough to notice: the start-up takes well under a second.
std::chrono::seconds paintBound(20);

// What one run starts: the utility, or one of the two programs it is compared with.
enum class Program { kOurs, kEmpty, kText };

const char* Describe(Program program) {
  switch (program) {
    case Program::kOurs:
      return "the utility";
    case Program::kEmpty:
      return "the reference program";
    case Program::kText:
      return "the program with one line of text";
  }
  return "?";
}

struct Run {
  double firstPaintMs;
  long peakKilobytes;
};

// The environment with QT_QPA_PLATFORM (and DISPLAY for xcb) replaced.
std::vector<std::string> EnvironmentFor(const std::string& platform, const std::string& display) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0)
      out.push_back(entry);
  }
  out.push_back("QT_QPA_PLATFORM=" + platform);
  if (!display.empty())
    out.push_back("DISPLAY=" + display);
  return out;
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// One run; nullopt (after saying why) when it failed, did not paint in time or did not end.
std::optional<Run> RunOnce(std::vector<std::string> args, Program which,
                           std::vector<std::string> environment) {
  const std::string program = args[0];
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0)
    return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  if (which == Program::kEmpty)
    args = {program, "--reference"};
  else if (which == Program::kText)
    args = {program, "--reference-text"};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    std::fprintf(stderr, "startup: cannot start %s\n", program.c_str());
    return std::nullopt;
  }

  // The program prints the clock at its first paint.
  std::string printed;
  const auto deadline = start + paintBound;
  while (printed.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watch{pipeEnds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) == 0) {
      close(pipeEnds[0]);
      Kill(pid);
      std::fprintf(stderr,
                   "startup: %s did not paint its window within %lld s (a message box waiting "
                   "for a click?); killed it\n",
                   Describe(which), static_cast<long long>(paintBound.count()));
      return std::nullopt;
    }
    char buffer[64];
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0)
      break;
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);

  // It quits right after the paint; the peak memory is known once it has ended.
  int status = 0;
  rusage usage{};
  const auto exitDeadline = Clock::now() + kExitBound;
  pid_t ended = 0;
  while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && Clock::now() < exitDeadline)
    usleep(1000);
  if (ended != pid) {
    Kill(pid);
    std::fprintf(stderr, "startup: the program did not end after its first paint; killed it\n");
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || printed.find('\n') == std::string::npos) {
    std::fprintf(stderr, "startup: %s failed before its first paint\n", Describe(which));
    return std::nullopt;
  }
  const long long paintedUs = std::atoll(printed.c_str());
  const long long startUs =
      std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch()).count();
  return Run{static_cast<double>(paintedUs - startUs) / 1000.0, usage.ru_maxrss};
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The programs on one platform; false when a run failed.
bool Measure(const std::vector<std::string>& program, const std::string& platform,
             const std::string& display) {
  const std::vector<std::string> environment = EnvironmentFor(platform, display);
  constexpr Program kOrder[] = {Program::kOurs, Program::kEmpty, Program::kText};
  constexpr int kPrograms = 3;
  std::vector<double> times[kPrograms];
  std::vector<long> memory[kPrograms];
  for (int i = 0; i < kRuns; ++i) {
    // Each goes first in turn, so that none always finds the caches another has just warmed.
    for (int k = 0; k < kPrograms; ++k) {
      const int index = (i + k) % kPrograms;
      const std::optional<Run> run = RunOnce(program, kOrder[index], environment);
      if (!run)
        return false;
      times[index].push_back(run->firstPaintMs);
      memory[index].push_back(run->peakKilobytes);
    }
  }
  const double ourTime = Median(times[0]), referenceTime = Median(times[1]);
  const double textTime = Median(times[2]);
  const long ourPeak = Median(memory[0]), referencePeak = Median(memory[1]);
  // Offscreen, any window with a word in it pays fontconfig's start-up toll, which the empty
  // program never does: there the goal is against the program with one line of text, and the
  // empty program is shown for scale. On xcb, making the window costs more than its text, and the
  // goal stays against the empty program.
  const bool goalAgainstText = platform == "offscreen";
  char goal[32];
  std::snprintf(goal, sizeof goal, " (goal <= %.1f)", kTimeGoal);
  std::printf(
      "%sstartup to first paint, beside an empty QWidget program (%s, medians of %d): ours %.1f "
      "ms, reference %.1f ms, ratio %.3f%s\n",
      goalAgainstText ? "  (no goal) " : "", platform.c_str(), kRuns, ourTime, referenceTime,
      ourTime / referenceTime, goalAgainstText ? "" : goal);
  std::printf(
      "%sstartup to first paint, beside a program showing one line of text (%s, medians of %d): "
      "ours %.1f ms, reference %.1f ms, ratio %.3f%s\n",
      goalAgainstText ? "" : "  (no goal) ", platform.c_str(), kRuns, ourTime, textTime,
      ourTime / textTime, goalAgainstText ? goal : "");
  std::printf(
      "startup peak memory, beside an empty QWidget program (%s): ours %ld KiB, reference %ld "
      "KiB, ratio %.3f (goal <= %.1f)\n",
      platform.c_str(), ourPeak, referencePeak,
      static_cast<double>(ourPeak) / static_cast<double>(referencePeak), kMemoryGoal);
  std::fflush(stdout);
  return true;
}

bool IsExecutableOnPath(const std::string& name, std::string& found) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t begin = 0;
  while (begin <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', begin), folders.size());
    const std::string candidate = folders.substr(begin, end - begin) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      found = candidate;
      return true;
    }
    begin = end + 1;
  }
  return false;
}

// An Xvfb of our own on a display number no one uses, for as long as the bench runs.
class OwnXServer {
 public:
  OwnXServer() {
    std::string xvfb;
    if (!IsExecutableOnPath("Xvfb", xvfb))
      return;
    for (int number = 90; number < 110 && display_.empty(); ++number) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      struct stat info {};
      if (stat(socket.c_str(), &info) == 0 || stat(lock.c_str(), &info) == 0)
        continue;
      std::string name(1, ':');
      name += std::to_string(number);
      std::vector<std::string> args{xvfb, name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      const int spawned = posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      if (spawned != 0)
        return;
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (stat(socket.c_str(), &info) != 0 && Clock::now() < deadline &&
             waitpid(pid_, nullptr, WNOHANG) == 0)
        usleep(10000);
      if (stat(socket.c_str(), &info) == 0)
        display_ = name;
      else
        Stop();
    }
  }
  ~OwnXServer() { Stop(); }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  const std::string& Display() const { return display_; }

 private:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace

// Usage: bench_startup [--paint-bound SECONDS] STARTUP-PROGRAM [ARGS FOR ITS UTILITY RUNS...]
int main(int argc, char** argv) {
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--paint-bound") {
    paintBound = std::chrono::seconds(std::atoi(argv[2]));
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--paint-bound SECONDS] STARTUP-PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> program(argv + first, argv + argc);
  if (!Measure(program, "offscreen", ""))
    return 1;
  const char* display = std::getenv("DISPLAY");
  if (display && *display)
    return Measure(program, "xcb", display) ? 0 : 1;
  OwnXServer server;
  if (server.Display().empty()) {
    std::printf("startup on xcb: not measured, no X display and no Xvfb on the PATH\n");
    return 0;
  }
  return Measure(program, "xcb", server.Display()) ? 0 : 1;
}
