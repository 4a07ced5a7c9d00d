// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/ReaderDirectory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "device/DeviceLink.h"

namespace krv {
namespace {

#ifndef _WIN32
// Where udev looks for rules, in the order it prefers them.
constexpr const char* kRuleFolders[] = {"/etc/udev/rules.d", "/usr/lib/udev/rules.d",
                                        "/lib/udev/rules.d"};
// The number matters: udev reads rule files in name order, and the uaccess tag must be set before
// systemd's 73-seat-late.rules acts on it.
constexpr const char* kRuleFile = "70-krv-reader.rules";

// Only the file's name is looked for, not its contents. Passing an error_code keeps exists() from
// throwing, so a folder that cannot be examined counts as one without the rule.
bool RuleInstalled() {
  std::error_code error;
  return std::any_of(std::begin(kRuleFolders), std::end(kRuleFolders), [&](const char* folder) {
    return std::filesystem::exists(std::filesystem::path(folder) / kRuleFile, error);
  });
}
#endif

// The separator depends on what has been joined so far, so one path comes out bare and an empty
// list gives an empty string.
std::string JoinPaths(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& path : paths) out += (out.empty() ? "" : ", ") + path;
  return out;
}

// The problem must not be None, or the result would test as true while its path is empty.
ReaderChoice Refused(ReaderChoice::Problem problem, std::string text) {
  ReaderChoice choice;
  choice.problem = problem;
  choice.text = std::move(text);
  return choice;
}

// Why no interface is a reader: the host has none at all, or none has the reader's IDs.
std::string NoReaderText(const ReaderDirectory& directory,
                         const std::vector<HidInterface>& interfaces) {
  // The directory supplies this text because the likely cause and the remedy differ from system to
  // system.
  if (interfaces.empty())
    return directory.NoInterfacesMessage();
  if (interfaces.size() == 1) {
    return "No reader found: the one HID interface attached does not have the reader's IDs (" +
           ReaderIdText() + ").";
  }
  return "No reader found: none of the " + std::to_string(interfaces.size()) +
         " HID interfaces has the reader's IDs (" + ReaderIdText() + ").";
}

using Finding = ReaderDiagnosis::Finding;

// Translates the state of an open into a finding. BusyOrFailing is split by inUse, because the two
// cases need different remedies. Gone becomes NoneAttached: the reader was listed a moment ago but
// had left by the time it was opened.
Finding FindingOf(const OpenCheck& check) {
  switch (check.state) {
    case OpenState::Ready:
      return Finding::Ready;
    case OpenState::NoPermission:
      return Finding::NoPermission;
    case OpenState::BusyOrFailing:
      return check.inUse ? Finding::InUse : Finding::NotAnswering;
    case OpenState::Gone:
      break;
  }
  return Finding::NoneAttached;
}

// One reader's line of the diagnosis.
std::string Diagnosed(const std::string& path, const OpenCheck& check, Finding finding) {
  // The leading space and label are part of the string, so a check without a fix leaves no
  // dangling "Fix:" at the end of the line.
  const std::string fix = check.fix.empty() ? "" : " Fix: " + check.fix;
  switch (finding) {
    case Finding::NoPermission:
      return "A reader is attached (" + path + "), but this user may not open it (" + check.detail +
             ")." + fix;
    case Finding::InUse:
      return "A reader is attached (" + path + "), but it is in use by another program (" +
             check.detail + ")." + fix;
    case Finding::NotAnswering:
      return "A reader is attached (" + path + "), but it does not answer (" + check.detail + ")." +
             fix;
    case Finding::Ready:
      return "A reader is attached (" + path +
             ") and opens now: search again, and if it is still not found, unplug it and plug it "
             "in again.";
    case Finding::NoneAttached:
      break;
  }
  // NoneAttached ends up here. Since the path came from a listing that did contain the reader, the
  // text says unplugged rather than never attached.
  return "The reader " + path + " was unplugged (" + check.detail + ").";
}

}  // namespace

std::string IdsText(const HidIds& ids) {
  // Two 16-bit IDs take nine characters and a terminator, so 16 bytes are enough. The zero padding
  // keeps leading zeros: 0x001b prints as "001b".
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", ids.vendorId, ids.productId);
  return text;
}

std::string ReaderIdText() {
  return IdsText({ReaderVendorId, ReaderProductId});
}

bool IsReader(const HidInterface& hid) {
  // Unknown IDs count as no match, so such an interface is never picked automatically;
  // ChooseReader accepts it only when its path is asked for.
  return hid.ids && MatchReaderIds(hid.ids->vendorId, hid.ids->productId);
}

// Keeps the order of the listing, which decides whose finding DiagnoseMissingReader reports.
std::vector<std::string> ReaderPaths(const std::vector<HidInterface>& interfaces) {
  std::vector<std::string> paths;
  for (const HidInterface& hid : interfaces) {
    if (IsReader(hid))
      paths.push_back(hid.path);
  }
  return paths;
}

// The comparison is exact, including case, so the path must be spelled as the directory lists it.
bool IsPresent(const std::vector<HidInterface>& interfaces, const std::string& path) {
  return std::any_of(interfaces.begin(), interfaces.end(),
                     [&](const HidInterface& hid) { return hid.path == path; });
}

// Works from a single listing, so the checks and the messages agree with each other. A path asked
// for takes precedence over the number of readers attached. CheckOpen is not called here, so a
// reader that is chosen may still refuse to open.
ReaderChoice ChooseReader(ReaderDirectory& directory, const std::optional<std::string>& path) {
  using Problem = ReaderChoice::Problem;
  const std::vector<HidInterface> interfaces = directory.Interfaces();
  ReaderChoice choice;
  if (path) {
    const auto it = std::find_if(interfaces.begin(), interfaces.end(),
                                 [&](const HidInterface& hid) { return hid.path == *path; });
    if (it == interfaces.end())
      return Refused(Problem::NoSuchInterface, *path + ": no HID interface has that path now.");
    // An interface whose IDs the system does not tell is left to the search, which asks it.
    if (it->ids && !IsReader(*it)) {
      return Refused(Problem::NotAReader, *path + " is another device (" + IdsText(*it->ids) +
                                              "), not a reader (" + ReaderIdText() + ").");
    }
    choice.path = *path;
    return choice;
  }
  const std::vector<std::string> readers = ReaderPaths(interfaces);
  if (readers.empty()) {
    // The same emptiness test picks the text inside NoReaderText, so the problem and its message
    // stay in step.
    return Refused(interfaces.empty() ? Problem::NoInterfaces : Problem::NoReader,
                   NoReaderText(directory, interfaces));
  }
  if (readers.size() > 1) {
    // Refused replaces the whole choice, so the list of readers has to be filled in after it. The
    // path stays empty. With two readers the text begins "2 readers are attached (" and has no
    // closing full stop.
    choice = Refused(Problem::Several, std::to_string(readers.size()) + " readers are attached (" +
                                           JoinPaths(readers) + ")");
    choice.readers = readers;
    return choice;
  }
  choice.path = readers.front();
  return choice;
}

// Takes a fresh listing and then really tries to open each reader in it. A reader can be unplugged
// between the two steps, which shows up as Gone from CheckOpen.
ReaderDiagnosis DiagnoseMissingReader(ReaderDirectory& directory) {
  const std::vector<HidInterface> interfaces = directory.Interfaces();
  const std::vector<std::string> readers = ReaderPaths(interfaces);
  ReaderDiagnosis diagnosis;
  if (readers.empty()) {
    // The finding keeps its default, NoneAttached.
    diagnosis.text = NoReaderText(directory, interfaces);
    return diagnosis;
  }
  for (std::size_t i = 0; i < readers.size(); ++i) {
    const OpenCheck check = directory.CheckOpen(readers[i]);
    const Finding finding = FindingOf(check);
    // Later readers add a line of text but do not change the finding. If the first is in use and
    // the second is ready, the finding is InUse and the text has two lines.
    if (i == 0)
      diagnosis.finding = finding;
    diagnosis.text += (i == 0 ? "" : "\n") + Diagnosed(readers[i], check, finding);
  }
  return diagnosis;
}

const char* StateName(OpenState state) {
  switch (state) {
    case OpenState::Ready:
      return "ready";
    case OpenState::NoPermission:
      return "no-permission";
    case OpenState::BusyOrFailing:
      return "busy-or-failing";
    case OpenState::Gone:
      return "gone";
  }
  // Reached only by a value that is none of the enumerators; the switch has no default, so
  // compilers can warn when a new state lacks a name.
  return "unknown";
}

#ifdef _WIN32
// Windows has no rule to install: a HID device is open to every local account unless a device
// policy or a driver that holds it says otherwise.
std::string NoPermissionFix() {
  return "Windows denies this account access to the reader: run the program in the account "
         "logged in at this machine, or ask the administrator whether a device policy blocks it";
}
#else
std::string NoPermissionFix() {
  // With the rule in place, installing it again would not help, so the advice turns to the login
  // session and to replugging.
  if (RuleInstalled()) {
    // The rule hands the node to the user at the machine's seat, not to remote logins.
    return "the udev rule is installed and gives the reader to the user logged in at this "
           "machine: log in there, or replug the reader after installing it";
  }
  // The filled-in rule is 83 characters long, well within the buffer. The IDs are printed in upper
  // case, unlike in IdsText, because udev matches case-sensitively and the kernel names HID
  // devices with upper-case hex digits.
  char rule[160];
  std::snprintf(rule, sizeof rule,
                "SUBSYSTEM==\"hidraw\", KERNEL==\"hidraw*\", KERNELS==\"0003:%04X:%04X.*\", "
                "TAG+=\"uaccess\"",
                ReaderVendorId, ReaderProductId);
  // The single quotes keep the shell from removing the rule's own double quotes. The target is the
  // first of kRuleFolders, so RuleInstalled finds the file afterwards. The reload must come before
  // the trigger, which applies the new rule to nodes that already exist.
  return std::string("echo '") + rule + "' | sudo tee /etc/udev/rules.d/" + kRuleFile +
         " && sudo udevadm control --reload && sudo udevadm trigger";
}
#endif

std::string BusyFix() {
  // Diagnosed puts this after "Fix:" at the end of a reader's line, so it must stay a single line.
  return "another program holds the reader: close it (the utility's window or another krvctl) "
         "and try again";
}

std::string FailingFix() {
#ifdef _WIN32
  return "unplug the reader and plug it in again; the Device Manager shows whether Windows "
         "reports a problem with it";
#else
  return "unplug the reader and plug it in again; `dmesg | tail` shows what the system saw";
#endif
}

}  // namespace krv
