// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "device/USBIO.h"
#include "settings/ReaderReadBack.h"
#include "tools/krvctl/Backend.h"
#include "tools/krvctl/Failure.h"
#include "tools/krvctl/OneInterfacePlatform.h"

namespace krv::ctl {

// The connection to one reader for the length of a command, and the operator's account of
// whatever goes wrong with it.
class ReaderLink {
 public:
  ReaderLink(Backend& backend, std::string path)
      : backend_(backend),
        platform_(backend.platform(), std::move(path)),
        usb_(platform_, pause_) {}
  ReaderLink(const ReaderLink&) = delete;
  ReaderLink& operator=(const ReaderLink&) = delete;

  const std::string& path() const { return platform_.path(); }
  USBIO& usb() { return usb_; }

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
  OneInterfacePlatform platform_;
  NoPause pause_;
  USBIO usb_;
  bool atStation_ = false;
};

}  // namespace krv::ctl
