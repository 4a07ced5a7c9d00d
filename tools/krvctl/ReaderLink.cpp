// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/ReaderLink.h"

namespace krv::ctl {

// An empty Status means the reader is open. The link is tried first and the directory is asked
// only after that failed, so CheckOpen explains a failure and does not stand in the way of a
// reader that opens. A reader that has gone ends with NotFound, the other states with NoAccess.
Status ReaderLink::Open() {
  usb_.InitDeviceLink();
  if (usb_.EnsureReaderOpen())
    return std::nullopt;
  const OpenCheck check = backend_.directory().CheckOpen(path());
  // The lead-in is joined on only when there is advice; without it the message would end in a bare
  // "Fix:".
  const std::string fix = check.fix.empty() ? "" : " Fix: " + check.fix;
  switch (check.state) {
    case OpenState::Gone:
      return Failure{ExitCode::NotFound, "The reader " + path() + " is no longer attached (" +
                                             check.detail +
                                             "). Plug it in and run the command again."};
    case OpenState::NoPermission:
      return Failure{ExitCode::NoAccess, "The reader " + path() +
                                             " is attached but may not be opened (" + check.detail +
                                             ")." + fix};
    case OpenState::BusyOrFailing:
      return Failure{ExitCode::NoAccess,
                     "The reader " + path() + " cannot be used (" + check.detail + ")." + fix};
    // The system reports no obstacle to opening the interface, yet the link did not come up, so
    // the message after the switch speaks of what could not be read instead.
    case OpenState::Ready:
      break;
  }
  return Failure{ExitCode::NoAccess, "The reader " + path() +
                                         " did not answer when opened (its IDs or its report "
                                         "length could not be read). Fix: " +
                                         FailingFix()};
}

// Belongs after Open and before the first report of a write, since its message says that nothing
// was sent. A length equal to kReaderReportLength passes.
Status ReaderLink::CanCarrySettings() {
  const std::size_t length = usb_.FeatureReportLength();
  if (length >= kReaderReportLength)
    return std::nullopt;
  // The layout blocks and the longest strings fill the reader's whole report.
  return Failure{ExitCode::ExchangeFailed,
                 "The reader " + path() + " has feature reports of " + std::to_string(length) +
                     " bytes, too short for the settings (" + std::to_string(kReaderReportLength) +
                     " needed): is it this kind of reader? Nothing was sent."};
}

Expected<std::string> ReaderLink::Firmware() {
  std::string firmware;
  if (!usb_.ReadFirmwareVersion(firmware))
    return ExchangeFailure("reading its firmware version");
  return firmware;
}

Expected<ReaderContents> ReaderLink::ReadBack() {
  std::string step;
  std::optional<ReaderContents> contents = krv::ReadBack(usb_, &step);
  if (!contents)
    return ExchangeFailure(step);
  return std::move(*contents);
}

Failure ReaderLink::ExchangeFailure(std::string_view step, bool midWrite) {
  // The interfaces are listed afresh at the moment of failure: a path missing from the list means
  // unplugged, a path still there means a refused report. A reader pulled out and back under the
  // same path by now counts as refused.
  const bool unplugged = !IsPresent(backend_.directory().Interfaces(), path());
  std::string message = "The reader " + path() +
                        (unplugged ? " was unplugged while " : " did not accept a report while ") +
                        std::string(step) + ".";
  if (midWrite)
    message += " It may now hold part of the new settings.";
  if (atStation_) {
    message += unplugged ? " Plug it in again to have it prepared anew."
                         : " Unplug it and plug it in again to have it prepared anew.";
  } else {
    message += unplugged ? " Plug it in and run the command again."
                         : " Run the command again; if it fails again, unplug the reader and plug "
                           "it in again.";
  }
  return Failure{ExitCode::ExchangeFailed, message};
}

}  // namespace krv::ctl
