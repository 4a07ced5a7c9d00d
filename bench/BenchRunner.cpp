// SPDX-License-Identifier: GPL-3.0-or-later
// Runs each bench program in turn, passes its output through, and counts its figures: a line
// "NAME: ours X, reference Y, ratio R (goal <= G)" passes when R <= G. A program that fails or
// outlives its bound counts as a failed figure too, so that the bench ends, and says so, whatever
// a program does. Ends with "N passed, M failed"; the exit status is 1 when any failed.
// Usage: bench_runner SECONDS -- PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Tally {
  int passed = 0;
  std::vector<std::string> failed;

  void Line(const std::string& line) {
    static const std::regex figure(
        R"(^(.+): ours .+, reference .+, ratio ([-+0-9.eE]+|inf|nan) \(goal <= ([0-9.]+)\)$)");
    std::smatch match;
    if (!std::regex_match(line, match, figure))
      return;
    if (std::strtod(match[2].str().c_str(), nullptr) <=
        std::strtod(match[3].str().c_str(), nullptr))
      ++passed;
    else
      failed.push_back(match[1].str());
  }
};

// Runs one program with its standard output and error through a pipe, echoing and tallying each
// line; a program still running at the bound is killed.
void RunProgram(std::vector<std::string> args, std::chrono::seconds bound, Tally& tally) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    tally.failed.push_back(args[0] + " (no pipe)");
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    std::printf("%s: cannot be started\n", args[0].c_str());
    tally.failed.push_back(args[0] + " (not started)");
    return;
  }

  const auto deadline = Clock::now() + bound;
  std::string pending;
  bool timedOut = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watch{ends[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) == 0) {
      timedOut = true;
      break;
    }
    char buffer[4096];
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got <= 0)
      break;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      tally.Line(line);
    }
  }
  close(ends[0]);
  if (!pending.empty()) {
    std::printf("%s\n", pending.c_str());
    tally.Line(pending);
  }
  if (timedOut) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::printf("%s: still running after %lld s; killed\n", args[0].c_str(),
                static_cast<long long>(bound.count()));
    tally.failed.push_back(args[0] + " (timed out)");
    return;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("%s: failed (%s %d)\n", args[0].c_str(),
                WIFEXITED(status) ? "exit status" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    tally.failed.push_back(args[0] + " (failed)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string(argv[2]) != "--") {
    std::fprintf(stderr, "usage: %s SECONDS -- PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...\n",
                 argv[0]);
    return 2;
  }
  const std::chrono::seconds bound(std::atoi(argv[1]));
  // Qt warns on every start without a runtime folder (a shell without a login session, CI), and
  // the warnings would bury the figures: the programs get a private one for the run.
  std::string runtimeFolder;
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "krv-bench-runtime-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      runtimeFolder = pattern;
      setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    }
  }
  Tally tally;
  std::vector<std::string> program;
  for (int i = 3; i <= argc; ++i) {
    if (i == argc || std::string(argv[i]) == "--") {
      if (!program.empty())
        RunProgram(program, bound, tally);
      program.clear();
    } else if (argv[i][0] != '\0') {  // an empty list of more commands is an empty argument
      program.emplace_back(argv[i]);
    }
  }
  if (!runtimeFolder.empty())
    std::filesystem::remove_all(runtimeFolder);
  for (const std::string& name : tally.failed) std::printf("failed: %s\n", name.c_str());
  std::printf("%d passed, %zu failed\n", tally.passed, tally.failed.size());
  return tally.failed.empty() ? 0 : 1;
}
