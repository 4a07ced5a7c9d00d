// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/virtual-reader/UhidReader.h"

#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <span>

#include "tools/virtual-reader/ReaderJournal.h"

namespace krv {
namespace {

// Any non-zero err makes the kernel fail the host's ioctl with EIO, as a stalled USB request does.
constexpr std::uint16_t kRejected = EIO;
// Without report IDs the host still writes a leading 0, and only report number 0 exists.
constexpr std::uint8_t kOnlyReportNumber = 0;

std::string Hex2(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Into a fixed field of a packed structure, always leaving its terminating zero.
void CopyText(std::uint8_t* field, std::size_t fieldSize, const std::string& text) {
  std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
}

}  // namespace

std::vector<std::uint8_t> ReportDescriptorOf(const UhidIdentity& identity) {
  const std::size_t keyboard = identity.keyboard ? kKeyboardReportDescriptor.size() : 0;
  std::vector<std::uint8_t> descriptor(keyboard + kReaderReportDescriptor.size());
  std::copy_n(kKeyboardReportDescriptor.begin(), keyboard, descriptor.begin());
  std::copy(kReaderReportDescriptor.begin(), kReaderReportDescriptor.end(),
            descriptor.begin() + static_cast<std::ptrdiff_t>(keyboard));
  return descriptor;
}

uhid_event MakeCreateEvent(const UhidIdentity& identity) {
  uhid_event event{};
  event.type = UHID_CREATE2;
  CopyText(event.u.create2.name, sizeof event.u.create2.name, identity.name);
  CopyText(event.u.create2.phys, sizeof event.u.create2.phys, "krv-virtual-reader");
  const std::vector<std::uint8_t> descriptor = ReportDescriptorOf(identity);
  event.u.create2.rd_size = static_cast<std::uint16_t>(descriptor.size());
  event.u.create2.bus = BUS_USB;
  event.u.create2.vendor = identity.vendorId;
  event.u.create2.product = identity.productId;
  std::copy(descriptor.begin(), descriptor.end(), event.u.create2.rd_data);
  return event;
}

std::vector<KeyboardReport> KeyboardReportsFor(std::span<const KeyPress> presses) {
  std::vector<KeyboardReport> reports;
  for (const KeyPress& press : presses) {
    reports.push_back({press.modifiers, 0, press.usage, 0, 0, 0, 0, 0});
    reports.push_back({});
  }
  return reports;
}

uhid_event MakeInputEvent(const KeyboardReport& report) {
  uhid_event event{};
  event.type = UHID_INPUT2;
  event.u.input2.size = static_cast<std::uint16_t>(report.size());
  std::copy(report.begin(), report.end(), event.u.input2.data);
  return event;
}

uhid_event MakeDestroyEvent() {
  uhid_event event{};
  event.type = UHID_DESTROY;
  return event;
}

UhidReader::UhidReader(ReaderModel& model, Sink log, Sink journal)
    : model_(model), log_(std::move(log)), journal_(std::move(journal)) {}

std::optional<uhid_event> UhidReader::answer(const uhid_event& request) {
  switch (request.type) {
    case UHID_SET_REPORT:
      return answerSet(request.u.set_report);
    case UHID_GET_REPORT:
      return answerGet(request.u.get_report);
    default:
      return std::nullopt;
  }
}

uhid_event UhidReader::answerSet(const uhid_set_report_req& request) {
  uhid_event reply{};
  reply.type = UHID_SET_REPORT_REPLY;
  reply.u.set_report_reply.id = request.id;
  const std::size_t size = std::min<std::size_t>(request.size, UHID_DATA_MAX);
  // A USB reader without report IDs has no report for any other number and stalls the request.
  if (request.rtype != UHID_FEATURE_REPORT || request.rnum != kOnlyReportNumber || size == 0 ||
      request.data[0] != kOnlyReportNumber) {
    reply.u.set_report_reply.err = kRejected;
    log_("set report " + std::to_string(request.rnum) + " rejected: the reader has only report 0");
    return reply;
  }
  const std::span<const std::uint8_t> data(request.data + 1, size - 1);
  if (journal_)
    journal_(FormatJournalLine({JournalEntry::Direction::Set, {data.begin(), data.end()}}));
  const bool accepted = model_.setReport(data);
  if (!accepted)
    reply.u.set_report_reply.err = kRejected;
  const std::uint8_t command = data.empty() ? 0 : data[0];
  const std::uint8_t parameter = data.size() < 2 ? 0 : data[1];
  log_("set " + Hex2(command) + " param " + std::to_string(parameter) +
       (accepted ? " ok" : " rejected"));
  return reply;
}

uhid_event UhidReader::answerGet(const uhid_get_report_req& request) {
  uhid_event reply{};
  reply.type = UHID_GET_REPORT_REPLY;
  reply.u.get_report_reply.id = request.id;
  if (request.rtype != UHID_FEATURE_REPORT || request.rnum != kOnlyReportNumber) {
    reply.u.get_report_reply.err = kRejected;
    log_("get report " + std::to_string(request.rnum) + " rejected: the reader has only report 0");
    return reply;
  }
  const std::vector<std::uint8_t> data = model_.getReport();
  if (journal_)
    journal_(FormatJournalLine({JournalEntry::Direction::Get, data}));
  // uhid copies the reply to the start of the host's buffer, where the host expects the
  // report-ID byte: a USB driver puts it there, so the device must too.
  reply.u.get_report_reply.data[0] = kOnlyReportNumber;
  std::copy(data.begin(), data.end(), reply.u.get_report_reply.data + 1);
  reply.u.get_report_reply.size = static_cast<std::uint16_t>(data.size() + 1);
  // Every reply names its command; a report of zeros means no query was waiting.
  log_(data[0] != 0 ? "get " + Hex2(data[0]) + " reply " + std::to_string(data[1])
                    : std::string("get nothing pending"));
  return reply;
}

std::vector<KeyboardReport> UhidReader::typeSwipe() {
  std::u32string text;
  for (const char byte : typedText_) text += static_cast<unsigned char>(byte);
  const std::vector<KeyPress> presses = KeyPressesFor(text, model_.keyLayout);
  log_("type " + std::to_string(text.size()) + " characters as " + std::to_string(presses.size()) +
       " key presses");
  return KeyboardReportsFor(presses);
}

namespace {

bool WriteEvent(int fd, const uhid_event& event, std::string& error) {
  ssize_t written;
  do {
    written = ::write(fd, &event, sizeof event);
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(sizeof event))
    return true;
  error = std::string("writing to uhid failed: ") +
          (written < 0 ? std::strerror(errno) : "short write");
  return false;
}

// One event from the kernel; false when the file failed. The kernel may send an event shorter
// than the structure, and the rest is then meant as zeros.
bool ReadEvent(int fd, uhid_event& event, std::string& error) {
  event = uhid_event{};
  ssize_t received;
  do {
    received = ::read(fd, &event, sizeof event);
  } while (received < 0 && errno == EINTR);
  if (received > 0)
    return true;
  error = std::string("reading from uhid failed: ") +
          (received < 0 ? std::strerror(errno) : "end of file");
  return false;
}

// Reads what made a control file readable, so that one signal is one swipe: a signalfd gives one
// record of 128 bytes per read, an eventfd its 8-byte count.
void Drain(int fd) {
  char buffer[128];
  while (::read(fd, buffer, sizeof buffer) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool ServeUhid(int uhidFd, int stopFd, int typeFd, const UhidIdentity& identity, UhidReader& reader,
               std::string& error) {
  if (!WriteEvent(uhidFd, MakeCreateEvent(identity), error))
    return false;
  using Clock = std::chrono::steady_clock;
  std::deque<KeyboardReport> typing;
  Clock::time_point nextReport = Clock::now();
  bool healthy = true;
  while (healthy) {
    // Reports to type keep the wait short; requests are answered in between.
    int timeout = -1;
    if (!typing.empty()) {
      const auto wait =
          std::chrono::ceil<std::chrono::milliseconds>(nextReport - Clock::now()).count();
      timeout = static_cast<int>(std::max<decltype(wait)>(wait, 0));
    }
    pollfd fds[3] = {{uhidFd, POLLIN, 0}, {stopFd, POLLIN, 0}, {typeFd, POLLIN, 0}};
    const int ready = ::poll(fds, typeFd < 0 ? 2 : 3, timeout);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      error = std::string("poll failed: ") + std::strerror(errno);
      healthy = false;
      break;
    }
    // Stopping wins over a waiting request: an unplugged reader answers nothing more.
    if (fds[1].revents != 0)
      break;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      error = "the uhid file closed";
      healthy = false;
      break;
    }
    if (typeFd >= 0 && fds[2].revents != 0) {
      Drain(typeFd);
      const std::vector<KeyboardReport> swipe = reader.typeSwipe();
      if (typing.empty())
        nextReport = Clock::now();
      typing.insert(typing.end(), swipe.begin(), swipe.end());
    }
    if (!typing.empty() && Clock::now() >= nextReport) {
      healthy = WriteEvent(uhidFd, MakeInputEvent(typing.front()), error);
      typing.pop_front();
      nextReport = Clock::now() + kKeyboardReportInterval;
    }
    if (!healthy || !(fds[0].revents & POLLIN))
      continue;
    uhid_event request;
    healthy = ReadEvent(uhidFd, request, error);
    if (!healthy)
      break;
    if (const std::optional<uhid_event> reply = reader.answer(request))
      healthy = WriteEvent(uhidFd, *reply, error);
  }
  std::string destroyError;
  if (!WriteEvent(uhidFd, MakeDestroyEvent(), destroyError) && healthy) {
    error = destroyError;
    healthy = false;
  }
  return healthy;
}

}  // namespace krv
