// SPDX-License-Identifier: GPL-3.0-or-later
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/krvctl/Commands.h"
#include "tools/krvctl/ReaderLink.h"

namespace krv::ctl {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> stopRequested{false};

#ifdef _WIN32
// The first Ctrl+C or Ctrl+Break lets the reader being written finish; a second one is left to
// the system's own handler, which ends the program at once. The console closing ends it anyway,
// whatever a handler answers.
BOOL WINAPI RequestStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
    return FALSE;
  return stopRequested.exchange(true) ? FALSE : TRUE;
}

class StopOnSignals {
 public:
  StopOnSignals() {
    stopRequested = false;
    SetConsoleCtrlHandler(RequestStop, TRUE);
  }
  ~StopOnSignals() { SetConsoleCtrlHandler(RequestStop, FALSE); }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
};
#else
// The first Ctrl+C lets the reader being written finish; a second one ends the program at once.
extern "C" void RequestStop(int number) {
  stopRequested = true;
  ::signal(number, SIG_DFL);
}

class StopOnSignals {
 public:
  StopOnSignals() {
    stopRequested = false;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopOnSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};
#endif

// Sleeps, waking early when a stop is asked for.
void Wait(std::chrono::milliseconds duration) {
  const Clock::time_point end = Clock::now() + duration;
  while (!stopRequested && Clock::now() < end) {
    std::this_thread::sleep_for(
        std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(20)));
  }
}

struct ReaderOutcome {
  std::string firmware;
  std::optional<Failure> failure;
};

// A reader that has just appeared gets its device node's permissions a moment later, so an
// open that is refused is tried again for a while before the reader counts as failed.
Status OpenSettled(ReaderLink& link, unsigned settleMilliseconds) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(settleMilliseconds);
  for (;;) {
    Status opened = link.Open();
    if (!opened || opened->code != ExitCode::NoAccess || Clock::now() >= end || stopRequested)
      return opened;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

ReaderOutcome Provision(Backend& backend, const std::string& path, const PreparedWrite& write) {
  ReaderOutcome outcome;
  ReaderLink link(backend, path);
  link.AtStation();
  if (Status opened = OpenSettled(link, backend.SettleMilliseconds())) {
    outcome.failure = std::move(opened);
    return outcome;
  }
  Expected<std::string> firmware = link.Firmware();
  if (!firmware) {
    outcome.failure = firmware.failure();
    return outcome;
  }
  outcome.firmware = *firmware;
  if (Status tooShort = link.CanCarrySettings()) {
    outcome.failure = std::move(tooShort);
    return outcome;
  }
  if (const std::optional<std::string> failedStep = SendPlan(link.usb(), write.plan)) {
    outcome.failure = link.ExchangeFailure(*failedStep, true);
    return outcome;
  }
  const Expected<ReaderContents> contents = link.ReadBack();
  if (!contents) {
    outcome.failure = contents.failure();
    return outcome;
  }
  const std::vector<Difference> differences = Compare(write.form, write.plan.record, *contents);
  if (!differences.empty()) {
    std::string keys;
    for (const Difference& d : differences) keys += (keys.empty() ? "" : ", ") + d.key;
    outcome.failure = Failure{ExitCode::Differs,
                              "After writing, the reader differs from the file "
                              "in " +
                                  keys + "."};
  }
  return outcome;
}

std::string Seconds(Clock::duration duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(duration).count());
  return text;
}

}  // namespace

ExitCode Watch(Session& session) {
  const Expected<PreparedWrite> write = PrepareWrite(session);
  if (!write) {
    session.out.Report(write.failure());
    return write.failure().code;
  }
  Expected<Backend*> opened = session.backend();
  if (!opened) {
    session.out.Report(opened.failure());
    return opened.failure().code;
  }
  Backend& backend = **opened;
  const StopOnSignals stopOnSignals;
  const std::optional<unsigned> count = session.options.count;
  session.out.Message("Waiting for readers: plug them in one after another; Ctrl+C ends.");

  std::set<std::string> done;  // readers handled and still plugged in
  unsigned handled = 0;
  unsigned failed = 0;
  const Clock::time_point started = Clock::now();
  const auto finished = [&] { return stopRequested || (count && handled >= *count); };
  while (!finished()) {
    backend.NextPoll();
    std::vector<std::string> readers = ReaderPaths(backend.directory().Interfaces());
    if (session.options.device)
      std::erase_if(readers, [&](const std::string& p) { return p != *session.options.device; });
    // A reader unplugged since is done with: when it comes back it is a new one to prepare.
    std::erase_if(done, [&](const std::string& p) {
      return std::find(readers.begin(), readers.end(), p) == readers.end();
    });
    for (const std::string& path : readers) {
      if (finished())
        break;
      if (!done.insert(path).second)
        continue;
      const Clock::time_point start = Clock::now();
      const ReaderOutcome outcome = Provision(backend, path, *write);
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      // Kept before the reader's line is shown, so that what the line reports is on the disk
      // whatever ends the watch later. A save that fails is tried again after the next reader
      // and at the end, which gives the exit status.
      if (const Status saved = backend.Save())
        session.out.Report(*saved);
      ++handled;
      const std::string firmware = outcome.firmware.empty() ? "-" : outcome.firmware;
      Json object = {{"path", path}, {"firmware", outcome.firmware}};
      std::string text = path + "  " + firmware;
      if (outcome.failure) {
        ++failed;
        object["result"] = "failed";
        object["reason"] = outcome.failure->message;
        text += "  failed  " + std::to_string(ms) + " ms  " + outcome.failure->message;
      } else {
        object["result"] = "ok";
        text += "  ok  " + std::to_string(ms) + " ms";
      }
      object["ms"] = ms;
      session.out.Result(text, object);
    }
    if (!finished())
      Wait(std::chrono::milliseconds(session.options.pollMilliseconds));
  }
  const std::string seconds = Seconds(Clock::now() - started);
  session.out.Result("watch ended: " + std::to_string(handled) +
                         (handled == 1 ? " reader, " : " readers, ") +
                         std::to_string(handled - failed) + " ok, " + std::to_string(failed) +
                         " failed, " + seconds + " s",
                     {{"summary",
                       {{"readers", handled},
                        {"ok", handled - failed},
                        {"failed", failed},
                        {"seconds", std::stod(seconds)}}}});
  // With --count the work is that many readers, and a script must not take a station stopped
  // short of them for one that prepared them all. Without it Ctrl+C is the way a watch ends, so
  // the readers it handled are the whole of the work.
  if (count && handled < *count)
    return ExitCode::Interrupted;
  return failed == 0 ? ExitCode::Ok : ExitCode::Differs;
}

}  // namespace krv::ctl
