// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "device/DeviceLink.h"
#include "settings/ReaderReadBack.h"
#include "tools/krvctl/Backend.h"
#include "tools/krvctl/Failure.h"

namespace krv::ctl {

// The connection to one reader for the length of a command, and the operator's account of
// whatever goes wrong with it.
class ReaderLink {
 public:
  // The reader is already chosen by what the system publishes about it: the search opens only its
  // interface, and with no other device to wait through it does not pause, as a script should
  // not sit idle.
  ReaderLink(Backend& backend, std::string path)
      : backend_(backend), path_(std::move(path)), usb_(backend.platform(), pause_) {
    usb_.SearchOnly(path_);
  }
  ReaderLink(const ReaderLink&) = delete;
  ReaderLink& operator=(const ReaderLink&) = delete;

  const std::string& path() const { return path_; }
  DeviceLink& usb() { return usb_; }

  // At the provisioning station a reader that failed is prepared anew when it is plugged in
  // again, and the advice in the messages says so.
  void AtStation() { atStation_ = true; }

  // Opens the reader; when it cannot be opened, says why and what helps.
  Status Open();
  Expected<std::string> Firmware();
  // The strings and the record, as Restore reads them.
  Expected<ReaderContents> ReadBack();
  // Whether the open reader's reports are long enough for write.
  Status CanCarrySettings();
  // The failure of a step that did not get through, `step` saying what was under way
  // ("sending string 3 (TK1S)"): the reader was unplugged, or it refused a report. `midWrite`:
  // the step was part of a write, so the reader may hold part of the new settings.
  Failure ExchangeFailure(std::string_view step, bool midWrite = false);

 private:
  Backend& backend_;
  std::string path_;
  NoPause pause_;
  DeviceLink usb_;
  bool atStation_ = false;
};

}  // namespace krv::ctl
