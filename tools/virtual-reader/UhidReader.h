// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <linux/uhid.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "device/ReaderModel.h"
#include "device/USBIO.h"

namespace krv {

// Who the virtual device claims to be. Other IDs make a device the search must pass over.
struct UhidIdentity {
  std::string name = "KRV virtual reader";
  std::uint16_t vendorId = ReaderVendorId;
  std::uint16_t productId = ReaderProductId;
};

// One vendor feature report of 130 bytes and no report ID, as the reader declares it, so that
// the kernel and the host's report-length count treat the virtual device like the real one.
inline constexpr std::array<std::uint8_t, 22> kReaderReportDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02, 0x15, 0x00,
    0x26, 0xFF, 0x00, 0x75, 0x08, 0x96, 0x82, 0x00, 0xB1, 0x02, 0xC0};

uhid_event MakeCreateEvent(const UhidIdentity& identity);
uhid_event MakeDestroyEvent();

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

 private:
  uhid_event answerSet(const uhid_set_report_req& request);
  uhid_event answerGet(const uhid_get_report_req& request);

  ReaderModel& model_;
  Sink log_;
  Sink journal_;
};

// Runs the device on an open uhid file: creates it, answers requests until `stopFd` becomes
// readable, then destroys it. False, with `error` set, when the uhid file fails; the device is
// still destroyed as far as the file allows.
bool ServeUhid(int uhidFd, int stopFd, const UhidIdentity& identity, UhidReader& reader,
               std::string& error);

}  // namespace krv
