// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace krv::test {

// A virtual X server (Xvfb) whose keyboard has the keymap setxkbmap gives it, for the tests of
// what "this computer's keyboard" is. Ready() is false where Xvfb or setxkbmap is missing, or
// the server did not take the keymap.
class KeyboardXServer {
 public:
  // `number` picks the display, :number, so that tests running at once do not meet.
  KeyboardXServer(int number, const std::string& layout) : display_(":" + std::to_string(number)) {
    if (!std::filesystem::exists(kXvfb) || !std::filesystem::exists(kSetxkbmap))
      return;
    server_ = ::fork();
    if (server_ == 0) {
      // -noreset: the server would otherwise go back to its first keymap when setxkbmap leaves.
      ::execl(kXvfb, "Xvfb", display_.c_str(), "-noreset", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int tries = 0; tries < 100 && server_ > 0 && !ready_; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ready_ = Run(layout);
    }
  }
  ~KeyboardXServer() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  KeyboardXServer(const KeyboardXServer&) = delete;
  KeyboardXServer& operator=(const KeyboardXServer&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Display() const { return display_; }

  // DISPLAY names this server while the object lives, and what it was before afterwards.
  class AsDisplay {
   public:
    explicit AsDisplay(const KeyboardXServer& server) {
      if (const char* value = std::getenv("DISPLAY"))
        saved_ = value;
      ::setenv("DISPLAY", server.Display().c_str(), 1);
    }
    ~AsDisplay() {
      if (saved_)
        ::setenv("DISPLAY", saved_->c_str(), 1);
      else
        ::unsetenv("DISPLAY");
    }
    AsDisplay(const AsDisplay&) = delete;
    AsDisplay& operator=(const AsDisplay&) = delete;

   private:
    std::optional<std::string> saved_;
  };

 private:
  static constexpr const char* kXvfb = "/usr/bin/Xvfb";
  static constexpr const char* kSetxkbmap = "/usr/bin/setxkbmap";

  bool Run(const std::string& layout) const {
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl(kSetxkbmap, "setxkbmap", "-display", display_.c_str(), layout.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string display_;
  pid_t server_ = -1;
  bool ready_ = false;
};

}  // namespace krv::test
