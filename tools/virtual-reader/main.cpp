// SPDX-License-Identifier: GPL-3.0-or-later
// krv-virtual-reader: a card reader on /dev/uhid, answered by the reader model, so the utility
// and the end-to-end test can talk to a real kernel HID device without the hardware.

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include "simulated/ReaderModel.h"
#include "tools/virtual-reader/ReaderOptions.h"
#include "tools/virtual-reader/UhidReader.h"

namespace {

// Appends whole lines with one write each, so a reader of the file never sees half a line and
// every line is in the file before the device's reply releases the host.
class JournalFile {
 public:
  explicit JournalFile(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}
  ~JournalFile() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  void append(const std::string& line) const {
    const std::string text = line + "\n";
    if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      std::cerr << "krv-virtual-reader: journal write failed: " << std::strerror(errno) << "\n";
  }

 private:
  int fd_;
};

// Signals as a readable file, so that the wait for uhid requests and the wait for a signal are
// one poll and a signal can never slip in between them.
int SignalFd(std::initializer_list<int> numbers) {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : numbers) sigaddset(&signals, number);
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
    return -1;
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<krv::VirtualReaderOptions> options =
      krv::ParseVirtualReaderOptions(args, error);
  if (!options) {
    std::cerr << "krv-virtual-reader: " << error << "\n\n" << krv::kVirtualReaderUsage;
    return 2;
  }
  if (options->help) {
    std::cout << krv::kVirtualReaderUsage;
    return 0;
  }

  krv::ReaderModel model;
  options->applyTo(model);
  std::optional<JournalFile> journal;
  if (!options->journalPath.empty()) {
    journal.emplace(options->journalPath);
    if (!journal->ok()) {
      std::cerr << "krv-virtual-reader: cannot open " << options->journalPath << ": "
                << std::strerror(errno) << "\n";
      return 1;
    }
  }

  const int stopFd = SignalFd({SIGINT, SIGTERM});
  // Without a text to type, SIGUSR1 keeps its usual meaning.
  const int typeFd = options->typedText ? SignalFd({SIGUSR1}) : -1;
  if (stopFd < 0 || (options->typedText && typeFd < 0)) {
    std::cerr << "krv-virtual-reader: cannot watch for signals: " << std::strerror(errno) << "\n";
    return 1;
  }
  const int uhidFd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (uhidFd < 0) {
    std::cerr << "krv-virtual-reader: cannot open /dev/uhid: " << std::strerror(errno)
              << " (load the uhid module; the file is root's unless a rule grants it)\n";
    return 1;
  }

  krv::UhidReader reader(
      model, [](const std::string& line) { std::cout << line << std::endl; },
      journal
          ? krv::UhidReader::Sink([&journal](const std::string& line) { journal->append(line); })
          : krv::UhidReader::Sink());
  if (options->typedText)
    reader.setTypedText(*options->typedText);
  std::cout << "krv-virtual-reader: \"" << options->identity.name << "\" " << std::hex
            << options->identity.vendorId << ":" << options->identity.productId << std::dec
            << ", firmware \"" << model.firmware << "\""
            << (options->typedText ? ", types at each SIGUSR1" : "") << "; stop with Ctrl+C"
            << std::endl;
  const bool clean = krv::ServeUhid(uhidFd, stopFd, typeFd, options->identity, reader, error);
  ::close(uhidFd);
  ::close(stopFd);
  if (typeFd >= 0)
    ::close(typeFd);
  if (!clean) {
    std::cerr << "krv-virtual-reader: " << error << "\n";
    return 1;
  }
  std::cout << "krv-virtual-reader: stopped" << std::endl;
  return 0;
}
