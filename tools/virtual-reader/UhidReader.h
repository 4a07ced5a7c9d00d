// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <linux/uhid.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "keyboards/Typing.h"
#include "simulated/ReaderModel.h"

namespace krv {

// Who the virtual device claims to be. Other IDs make a device the search must pass over.
struct UhidIdentity {
  std::string name = "KRV virtual reader";
  std::uint16_t vendorId = ReaderVendorId;
  std::uint16_t productId = ReaderProductId;
  // A keyboard collection beside the reader's own, through which it types. It is a second
  // collection of the same device rather than a second device: a second device with the reader's
  // IDs would be a second reader to the product's search, while for one device with both
  // collections the kernel makes one hidraw node and an input device for the keyboard.
  bool keyboard = false;
};

// One vendor feature report of 130 bytes and no report ID, as the reader declares it, so that
// the kernel and the host's report-length count treat the virtual device like the real one.
inline constexpr std::array<std::uint8_t, 22> kReaderReportDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02, 0x15, 0x00,
    0x26, 0xFF, 0x00, 0x75, 0x08, 0x96, 0x82, 0x00, 0xB1, 0x02, 0xC0};

// A boot keyboard's collection: an input report of 8 bytes (the modifier bits, a reserved byte,
// six keys) and the LED output report. Its keys go up to usage 0xFF rather than the usual 0x65, so
// that the keys of Japanese keyboards (0x87, 0x89) reach the kernel: it drops a key outside the
// declared range.
inline constexpr std::array<std::uint8_t, 65> kKeyboardReportDescriptor = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15,
    0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08,
    0x81, 0x01, 0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91,
    0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00,
    0x26, 0xFF, 0x00, 0x05, 0x07, 0x19, 0x00, 0x2A, 0xFF, 0x00, 0x81, 0x00, 0xC0};

// The report descriptor of a device with this identity.
std::vector<std::uint8_t> ReportDescriptorOf(const UhidIdentity& identity);

uhid_event MakeCreateEvent(const UhidIdentity& identity);
uhid_event MakeDestroyEvent();

// The keyboard's input report: the HID modifier bits, a reserved byte, then up to six keys held.
using KeyboardReport = std::array<std::uint8_t, 8>;
// What the keyboard sends for the presses: each key held with its modifiers, then everything
// released, so that the same key twice in a row is two presses.
std::vector<KeyboardReport> KeyboardReportsFor(std::span<const KeyPress> presses);
uhid_event MakeInputEvent(const KeyboardReport& report);

// How long the keyboard waits between two reports: a USB keyboard is polled every few
// milliseconds, and a reader of its key events gets the time to take them before the kernel's
// buffer of events for it overflows.
inline constexpr std::chrono::milliseconds kKeyboardReportInterval{8};

// Answers the kernel's report requests from the reader model. uhid hands the device the report
// exactly as the host wrote it, report-ID byte included, where a USB device would only see the
// data bytes; this is where the difference is taken out, in both directions, so the model sees
// what the firmware sees and the host gets what a USB reader would give.
class UhidReader {
 public:
  // `log` gets one line per request; `journal` gets every report's data bytes (see
  // ReaderJournal.h), before the reply goes out, so that a host which has its reply can already
  // read what the device received.
  using Sink = std::function<void(const std::string&)>;
  UhidReader(ReaderModel& model, Sink log, Sink journal = {});

  // The reply to one event from the kernel; nullopt for events that want none (start, stop, open,
  // close, output reports).
  std::optional<uhid_event> answer(const uhid_event& request);

  // The text a swipe types, as bytes in the reader's code page.
  void setTypedText(std::string text) { typedText_ = std::move(text); }
  // The keyboard reports that type it through the layout table the reader holds now (the one the
  // host last sent with command 0x30).
  std::vector<KeyboardReport> typeSwipe();

 private:
  uhid_event answerSet(const uhid_set_report_req& request);
  uhid_event answerGet(const uhid_get_report_req& request);

  ReaderModel& model_;
  Sink log_;
  Sink journal_;
  std::string typedText_;
};

// Runs the device on an open uhid file: creates it, answers requests until `stopFd` becomes
// readable, then destroys it. Each time `typeFd` (-1: none) becomes readable, what it holds is
// read and the keyboard types a swipe (UhidReader::typeSwipe), one report per
// kKeyboardReportInterval, while requests are still answered. False, with `error` set, when the
// uhid file fails; the device is still destroyed as far as the file allows.
bool ServeUhid(int uhidFd, int stopFd, int typeFd, const UhidIdentity& identity, UhidReader& reader,
               std::string& error);

}  // namespace krv
